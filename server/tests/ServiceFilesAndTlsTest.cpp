// What an operator's audit of the running service checks: the TLS suites it
// offers, the reach of its own authority, and the modes of the files it writes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>

#include "tests/ServiceFixture.h"

namespace bv::test {
namespace {

// A TLS handshake with the service offering only `ciphers` (TLS 1.2 suites)
// up to `maxVersion`; true when it completes.
bool Handshake(int port, const char* ciphers, int maxVersion) {
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_VERSION);
    SSL_CTX_set_max_proto_version(ctx.get(), maxVersion);
    SSL_CTX_set_security_level(ctx.get(), 0);  // let the client offer old suites: the server must refuse them
    if (ciphers) SSL_CTX_set_cipher_list(ctx.get(), ciphers);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return false;
    }
    SSL* ssl = SSL_new(ctx.get());
    SSL_set_fd(ssl, fd);
    const bool ok = SSL_connect(ssl) == 1;
    SSL_free(ssl);
    ::close(fd);
    ERR_clear_error();
    return ok;
}

using ServiceFilesAndTlsTest = ServiceFixture;

TEST_F(ServiceFilesAndTlsTest, OnlyAeadSuitesAndTls12OrNewerAreTaken) {
    struct Case {
        const char* name;
        const char* ciphers;  // null: the client's defaults (TLS 1.3)
        int maxVersion;
        bool taken;
    };
    const Case cases[] = {
        {"TLS 1.3", nullptr, TLS1_3_VERSION, true},
        {"TLS 1.2 AES-GCM", "ECDHE-ECDSA-AES128-GCM-SHA256", TLS1_2_VERSION, true},
        {"TLS 1.2 ChaCha20-Poly1305", "ECDHE-ECDSA-CHACHA20-POLY1305", TLS1_2_VERSION, true},
        {"TLS 1.2 AES-CBC with SHA-1", "ECDHE-ECDSA-AES128-SHA", TLS1_2_VERSION, false},
        {"TLS 1.2 AES-CBC with SHA-384", "ECDHE-ECDSA-AES256-SHA384", TLS1_2_VERSION, false},
        {"TLS 1.1", "ECDHE-ECDSA-AES128-SHA", TLS1_1_VERSION, false},
    };
    for (const auto& c : cases) EXPECT_EQ(Handshake(service.tlsPort(), c.ciphers, c.maxVersion), c.taken) << c.name;
}

TEST_F(ServiceFilesAndTlsTest, TheAuthorityVouchesForThisMachineOnly) {
    auto readPem = [](const std::filesystem::path& p, bool key) -> void* {
        FILE* f = std::fopen(p.c_str(), "r");
        if (!f) return nullptr;
        void* out = key ? static_cast<void*>(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr))
                        : static_cast<void*>(PEM_read_X509(f, nullptr, nullptr, nullptr));
        std::fclose(f);
        return out;
    };
    X509* ca = static_cast<X509*>(readPem(dir / "tls" / "ca.pem", false));
    EVP_PKEY* caKey = static_cast<EVP_PKEY*>(readPem(dir / "tls" / "ca.key", true));
    ASSERT_TRUE(ca && caKey);
    // Whoever holds the authority's key still cannot make a certificate the game would take for another host.
    struct Case {
        const char* name;
        const char* altName;
        bool verifies;
    };
    const Case cases[] = {
        {"loopback address", "IP:127.0.0.1", true},
        {"localhost", "DNS:localhost", true},
        {"another host", "DNS:example.com", false},
        {"another address", "IP:192.0.2.1", false},
    };
    for (const auto& c : cases) {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* cert = X509_new();
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 7);
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("test"), -1, -1, 0);
        X509_set_issuer_name(cert, X509_get_subject_name(ca));
        X509V3_CTX v3;
        X509V3_set_ctx_nodb(&v3);
        X509V3_set_ctx(&v3, ca, cert, nullptr, nullptr, 0);
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, c.altName);
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
        ASSERT_GT(X509_sign(cert, caKey, EVP_sha256()), 0);
        X509_STORE* store = X509_STORE_new();
        X509_STORE_add_cert(store, ca);
        X509_STORE_CTX* ctx = X509_STORE_CTX_new();
        X509_STORE_CTX_init(ctx, store, cert, nullptr);
        EXPECT_EQ(X509_verify_cert(ctx) == 1, c.verifies)
            << c.name << ": " << X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx));
        X509_STORE_CTX_free(ctx);
        X509_STORE_free(store);
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    X509_free(ca);
    EVP_PKEY_free(caKey);
}

TEST_F(ServiceFilesAndTlsTest, PrivateFilesAre0600AndEveryWriteIsWhole) {
    // Some data first, so the database has written through its journal.
    ASSERT_TRUE(Http().Get("/index.php/fb?id=p&dev=d&ver=1&star=-1"));
    auto mode = [](const std::filesystem::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
    };
    EXPECT_EQ(mode(dir / "service.sqlite"), 0600);
    for (const char* suffix : {"-wal", "-shm"})
        if (std::filesystem::exists(dir.path().string() + "/service.sqlite" + suffix)) {
            EXPECT_EQ(mode(dir.path().string() + "/service.sqlite" + suffix), 0600) << suffix;
        }
    EXPECT_EQ(mode(dir / "tls" / "ca.key"), 0600);
    EXPECT_EQ(mode(dir / "tls" / "server.key"), 0600);
    // A database an older service left readable is narrowed at the next start.
    ASSERT_TRUE(service.Stop());
    ::chmod((dir / "service.sqlite").c_str(), 0644);
    ASSERT_TRUE(service.Start(dir.path()));
    EXPECT_EQ(mode(dir / "service.sqlite"), 0600);
    // No half-written or temporary file is left beside the real ones.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    std::ifstream config(dir / "service.json");
    EXPECT_FALSE(nlohmann::json::parse(config, nullptr, false).is_discarded());
}

}  // namespace
}  // namespace bv::test
