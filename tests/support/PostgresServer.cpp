/*
 * Runs a private PostgreSQL server out of a temporary folder. Start makes the folder, lets initdb
 * finish in it, picks a port and hands over to Launch, which starts postgres and polls until it
 * answers. Restart ends the process and calls Launch again, so it relies on the folder and port of
 * an earlier Start. A step that fails returns false and leaves its reason in error_. Stop reaps
 * the server before it deletes the folder, and the destructor calls it too.
 */
#include "support/PostgresServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace bv::test {
namespace {

// Binding to port 0 makes the kernel pick an unused port, which getsockname then reads back. The
// socket is closed so that postgres can bind the same number. The result is 0 when any of these
// calls fails.
int FreePort() {
    int port = 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

// Runs `args` (as the postgres user under root), output to `log`; waits when asked.
pid_t Run(const std::vector<std::string>& args, const std::filesystem::path& log, bool wait, int& status) {
    // The lookup is done before the fork; pg stays null when not running as root, and the child
    // then keeps its user.
    const passwd* pg = geteuid() == 0 ? getpwnam("postgres") : nullptr;
    const pid_t pid = fork();
    if (pid == 0) {
        // The log is opened before root is given up, and the descriptor stays usable afterwards.
        // O_APPEND keeps the output of initdb and of every later launch in one file.
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
        }
        // The group must change first, since after setuid the process no longer has the right to
        // change it.
        if (pg && (setgid(pg->pw_gid) != 0 || setuid(pg->pw_uid) != 0)) _exit(126);
        std::vector<char*> argv;
        // execv wants pointers to writable chars, so the strings are copied and the copies live
        // until the call.
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails; _exit keeps the child from running the test runner's exit
        // handlers.
        _exit(127);
    }
    // Without wait the caller owns the pid and has to reap it.
    if (wait && pid > 0) waitpid(pid, &status, 0);
    return pid;
}

}  // namespace

PostgresServer::~PostgresServer() { Stop(); }

// Among the versioned folders the greatest path wins, so 16/bin is taken over 15/bin. The error
// code turns a missing folder into an empty loop instead of an exception. Only then is the PATH
// searched, where the first folder holding both programs is used.
std::filesystem::path PostgresServer::FindBinaries() {
    std::error_code ec;
    std::filesystem::path best;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
        const auto bin = entry.path() / "bin";
        if (std::filesystem::exists(bin / "initdb") && std::filesystem::exists(bin / "postgres") &&
            (best.empty() || bin > best))
            best = bin;
    }
    if (!best.empty()) return best;
    if (const char* path = std::getenv("PATH")) {
        std::string rest = path;
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            const std::filesystem::path dir = rest.substr(0, colon);
            if (std::filesystem::exists(dir / "initdb") && std::filesystem::exists(dir / "postgres")) return dir;
            rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        }
    }
    return {};
}

bool PostgresServer::Start() {
    const auto bin = FindBinaries();
    if (bin.empty()) return error_ = "initdb and postgres are not installed", false;
    // mkdtemp writes the final name over the X characters, so the string must be modifiable.
    std::string pattern = "/tmp/bv-pg-XXXXXX";
    if (!mkdtemp(pattern.data())) return error_ = "mkdtemp failed", false;
    dir_ = pattern;
    // The programs will run as postgres, which could not write to a folder owned by root.
    if (geteuid() == 0) {
        const passwd* pg = getpwnam("postgres");
        if (!pg) return error_ = "running as root and there is no postgres user", false;
        if (chown(dir_.c_str(), pg->pw_uid, pg->pw_gid) != 0) return error_ = "cannot hand the folder over", false;
    }
    const auto log = dir_ / "server.log";
    int status = 0;
    Run({(bin / "initdb").string(), "-D", (dir_ / "data").string(), "-U", "bv", "--auth=trust", "-E", "UTF8",
         "--no-sync", "--no-instructions"},
        log, true, status);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return error_ = "initdb failed; see " + log.string(), false;
    // The port is chosen once here and not in Launch, so clients find a restarted server at the
    // same address.
    port_ = FreePort();
    return Launch();
}

bool PostgresServer::Restart(bool crash) {
    if (pid_ > 0) {
        kill(pid_, crash ? SIGQUIT : SIGINT);
        // The old process must be gone before Launch, or it would still hold the port and the data
        // folder.
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    return Launch();
}

bool PostgresServer::Launch() {
    const auto bin = FindBinaries();
    const auto log = dir_ / "server.log";
    int status = 0;
    std::vector<std::string> args = {(bin / "postgres").string(), "-D", (dir_ / "data").string(), "-p", std::to_string(port_),
                                     "-k", dir_.string(), "-c", "listen_addresses=127.0.0.1", "-c", "fsync=off", "-c",
                                     "synchronous_commit=off", "-c", "full_page_writes=off"};
    // The test's settings come last because postgres lets a later -c override an earlier one of
    // the same name.
    for (const auto& s : settings) args.insert(args.end(), {"-c", s});
    pid_ = Run(args, log, false, status);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        if (PQping(Connection().c_str()) == PQPING_OK) return true;
        // Notices a server that died during startup without waiting out the 30 seconds. It is
        // reaped here, so pid_ is cleared to keep Stop from signalling that number.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return error_ = "postgres exited; see " + log.string(), false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // pid_ stays set, so Stop can still end a server that is running but silent.
    return error_ = "postgres did not answer within 30 s", false;
}

void PostgresServer::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGINT);  // fast shutdown: no waiting for clients
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        // With the path and pid_ cleared, a second Stop does nothing.
        dir_.clear();
    }
}

std::string PostgresServer::Connection(const std::string& name) const {
    return "host=127.0.0.1 port=" + std::to_string(port_) + " user=bv dbname=" + name + " connect_timeout=5";
}

bool PostgresServer::CreateDatabase(const std::string& name) {
    // libpq hands back a connection object even when connecting fails, so PQfinish is due on both
    // paths. The default database is used because the new one does not exist yet.
    PGconn* conn = PQconnectdb(Connection().c_str());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
        // A test-chosen identifier, quoted by libpq itself.
        char* quoted = PQescapeIdentifier(conn, name.c_str(), name.size());
        PGresult* r = PQexec(conn, ("CREATE DATABASE " + std::string(quoted)).c_str());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        // The message belongs to the result and has to be copied before PQclear.
        if (!ok) error_ = PQresultErrorMessage(r);
        PQclear(r);
        PQfreemem(quoted);
    }
    PQfinish(conn);
    return ok;
}

}  // namespace bv::test
