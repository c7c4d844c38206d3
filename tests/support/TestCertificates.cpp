#include "support/TestCertificates.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempDataDir.h"

extern char** environ;

namespace bv::test {
namespace {

// Takes the arguments by value because the spawn call needs writable strings. True only when the
// program was found on the PATH, ran and exited with 0.
bool Run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TestCertificates Make(const std::filesystem::path& dir) {
    TestCertificates c;
    c.caCert = dir / "ca.pem";
    c.serverCert = dir / "server.pem";
    c.serverKey = dir / "server.key";
    c.rogueCert = dir / "rogue.pem";
    c.rogueKey = dir / "rogue.key";
    c.otherHostCert = dir / "other.pem";
    c.otherHostKey = dir / "other.key";
    const std::string otherCsr = (dir / "other.csr").string(), otherExt = (dir / "other.ext").string();
    // The unnamed stream closes at the end of the statement, so the text is on file before openssl
    // reads it.
    std::ofstream(otherExt) << "subjectAltName=DNS:other.example\n";
    const std::string caKey = (dir / "ca.key").string(), csr = (dir / "server.csr").string();
    const std::string ext = (dir / "san.ext").string();
    std::ofstream(ext) << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
    const std::string ec = "ec:" + (dir / "p256.pem").string();
    // The order matters: the curve file feeds every key, and the authority must exist before it
    // signs. The first failure skips the remaining commands and leaves ok false.
    c.ok = Run({"openssl", "ecparam", "-name", "prime256v1", "-out", (dir / "p256.pem").string()}) &&
           Run({"openssl", "req", "-x509", "-newkey", ec, "-nodes", "-keyout", caKey, "-out", c.caCert.string(),
                "-days", "2", "-subj", "/CN=Brick Volley test authority"}) &&
           Run({"openssl", "req", "-newkey", ec, "-nodes", "-keyout", c.serverKey.string(), "-out", csr, "-subj",
                "/CN=127.0.0.1"}) &&
           Run({"openssl", "x509", "-req", "-in", csr, "-CA", c.caCert.string(), "-CAkey", caKey,
                "-CAcreateserial", "-out", c.serverCert.string(), "-days", "2", "-extfile", ext}) &&
           Run({"openssl", "req", "-x509", "-newkey", ec, "-nodes", "-keyout", c.rogueKey.string(), "-out",
                c.rogueCert.string(), "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                "subjectAltName=IP:127.0.0.1"}) &&
           Run({"openssl", "req", "-newkey", ec, "-nodes", "-keyout", c.otherHostKey.string(), "-out", otherCsr,
                "-subj", "/CN=other.example"}) &&
           Run({"openssl", "x509", "-req", "-in", otherCsr, "-CA", c.caCert.string(), "-CAkey", caKey,
                "-CAcreateserial", "-out", c.otherHostCert.string(), "-days", "2", "-extfile", otherExt});
    if (!c.ok) std::fprintf(stderr, "test certificates: the openssl tool failed\n");
    return c;
}

}  // namespace

const TestCertificates& Certificates() {
    // Declared before the certificates because their paths point into this folder, which lasts
    // until the process exits.
    static TempDataDir dir;
    static const TestCertificates certificates = Make(dir.path());
    return certificates;
}

}  // namespace bv::test
