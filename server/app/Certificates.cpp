/*
 * Makes and checks the keys and X.509 certificates behind the service's HTTPS port.
 * EnsureCertificates drives the work: it loads what is on disk, decides whether the authority can
 * stay, remakes it if not, and then does the same for the server certificate, which depends on the
 * authority. MakeCert builds certificates in memory; they are turned into PEM text and reach the
 * disk through WriteFileAtomic. OpenSSL objects sit in unique_ptr types sharing one deleter, and a
 * null pointer means that loading or making failed.
 */
#include "app/Certificates.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>

#include "app/AtomicFile.h"
#include "app/ServiceLog.h"

namespace bv::service {
namespace {

constexpr std::string_view kTag = "TLS";
constexpr long kCaDays = 3650;
constexpr long kServerDays = 825;

// The overload is picked by pointer type, so one deleter serves these OpenSSL types and an early
// return releases what was made so far.
struct Free {
    void operator()(X509* p) const { X509_free(p); }
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
    void operator()(X509_STORE* p) const { X509_STORE_free(p); }
    void operator()(X509_STORE_CTX* p) const { X509_STORE_CTX_free(p); }
};
using CertPtr = std::unique_ptr<X509, Free>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Free>;
using BioPtr = std::unique_ptr<BIO, Free>;

// Takes the oldest error in this thread's OpenSSL queue and drops the rest, so they do not turn up
// in a later message. An empty queue gives "unknown error"; WriteFileAtomic uses plain system
// calls and adds nothing to the queue.
std::string OpenSslError() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (!code) return "unknown error";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

constexpr const char* kCaNameConstraints =
    "critical,permitted;IP:127.0.0.0/255.0.0.0,permitted;IP:::1/ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff,"
    "permitted;DNS:localhost";

// Tests that the extension is present, not what it says. The call returns an index, so 0 is a hit
// and a negative number means absent.
bool HasNameConstraints(X509* ca) {
    return X509_get_ext_by_NID(ca, NID_name_constraints, -1) >= 0;
}

KeyPtr NewKey() { return KeyPtr(EVP_EC_gen("P-256")); }

// Null when the file cannot be opened or parsed. Reads the first certificate in the file, which in
// server.pem is the server's own, ahead of the authority's.
CertPtr ReadCert(const std::filesystem::path& path) {
    BioPtr bio(BIO_new_file(path.c_str(), "r"));
    if (!bio) return nullptr;
    return CertPtr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

KeyPtr ReadKey(const std::filesystem::path& path) {
    BioPtr bio(BIO_new_file(path.c_str(), "r"));
    if (!bio) return nullptr;
    return KeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

// The context gives OpenSSL the subject and issuer that values such as "hash" and "keyid" are
// computed from. X509_add_ext stores a copy, so the extension is freed here whether or not it was
// added.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

bool SetName(X509_NAME* name, const char* commonName) {
    return X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                      reinterpret_cast<const unsigned char*>("Brick Volley service"), -1, -1, 0) &&
           X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                                      -1, -1, 0);
}

// A certificate for `key`, signed by `issuerKey` (itself when issuer is null).
CertPtr MakeCert(EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, const char* commonName, long days, bool ca) {
    // The order matters from here on: the public key must be set before the "hash" key identifier
    // is computed, and the signature comes last because it covers all the other fields.
    CertPtr cert(X509_new());
    if (!cert) return nullptr;
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1) return nullptr;
    serial[0] &= 0x7f;  // a positive serial
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    const bool serialSet = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    if (!serialSet) return nullptr;
    // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    // An hour back, so a client whose clock is a little behind still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    // 3650 days come to 315,360,000 seconds and 825 days to 71,280,000, both within a 32-bit long.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    if (!SetName(X509_get_subject_name(cert.get()), commonName)) return nullptr;
    // For a self-signed authority the signer is the certificate itself, so its subject has to be
    // filled in before it is copied as the issuer name.
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    const bool extensions =
        ca ? AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
                 AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign") &&
                 // The authority a game is told to trust vouches for this machine's
                 // names only, never for another host, even if its key leaked.
                 AddExtension(cert.get(), signer, NID_name_constraints, kCaNameConstraints) &&
                 AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash")
           : AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE") &&
                 AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature") &&
                 AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth") &&
                 AddExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,IP:::1,DNS:localhost") &&
                 AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash") &&
                 AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    if (!extensions) return nullptr;
    // X509_sign returns the signature's size, with 0 for failure.
    if (X509_sign(cert.get(), issuerKey, EVP_sha256()) <= 0) return nullptr;
    return cert;
}

// The memory BIO owns the bytes, so they are copied into the string before it is freed on return.
std::string CertPem(X509* cert) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(n));
}

std::string KeyPem(EVP_PKEY* key) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(n));
}

// The server certificate checks out against the authority and lives at least a day more.
bool ServerCertUsable(X509* server, EVP_PKEY* serverKey, X509* ca) {
    // Catches a key and certificate from different runs, as a stop between the two file writes
    // would leave them.
    if (X509_check_private_key(server, serverKey) != 1) return false;
    std::unique_ptr<X509_STORE, Free> store(X509_STORE_new());
    std::unique_ptr<X509_STORE_CTX, Free> ctx(X509_STORE_CTX_new());
    // The authority is the sole trust anchor in this store, so a certificate signed by an earlier
    // authority fails below. The store takes its own reference; the caller still owns ca.
    if (!store || !ctx || X509_STORE_add_cert(store.get(), ca) != 1) return false;
    if (X509_STORE_CTX_init(ctx.get(), store.get(), server, nullptr) != 1) return false;
    if (X509_verify_cert(ctx.get()) != 1) return false;
    if (X509_check_ip_asc(server, "127.0.0.1", 0) != 1) return false;
    const time_t tomorrow = time(nullptr) + 24 * 3600;
    // X509_cmp_time gives 0 on an unreadable date, so asking for more than 0 counts that as
    // unusable too.
    return X509_cmp_time(X509_get0_notAfter(server), const_cast<time_t*>(&tomorrow)) > 0;
}

// No group or other permission bit may be set: 0600 & 0077 is 0, but 0640 & 0077 is 0040 and
// fails. A failed stat also counts as not OK.
bool KeyFileModeOk(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0077) == 0;
}

}  // namespace

TlsFiles TlsFilesIn(const std::filesystem::path& dataDir) {
    const auto dir = dataDir / "tls";
    return {dir / "ca.pem", dir / "ca.key", dir / "server.pem", dir / "server.key"};
}

bool EnsureCertificates(const std::filesystem::path& dataDir, TlsFiles& files) {
    files = TlsFilesIn(dataDir);
    std::error_code ec;
    // The result is not checked here; if the folder is missing, the first write below fails and is
    // logged.
    std::filesystem::create_directories(files.caCert.parent_path(), ec);
    ::chmod(files.caCert.parent_path().c_str(), 0700);

    CertPtr ca = ReadCert(files.caCert);
    KeyPtr caKey = ReadKey(files.caKey);
    bool newCa = false;
    if (ca && caKey && !KeyFileModeOk(files.caKey)) {
        // Someone else may have read it: an authority whose key leaked is not one to keep.
        LogWarning(kTag, "'" + files.caKey.string() + "' was readable by others; making a new authority");
        // Dropping the certificate is enough: the test below then makes a new key as well.
        ca.reset();
    }
    if (ca && !HasNameConstraints(ca.get())) {
        LogInfo(kTag, "'" + files.caCert.string() + "' may sign for any host; making a new authority limited to this machine");
        ca.reset();
    }
    // The pair must also match. The key is written before the certificate, so a stop in between
    // leaves a new key beside an old certificate, and the next start remakes both.
    if (!ca || !caKey || X509_check_private_key(ca.get(), caKey.get()) != 1) {
        caKey = NewKey();
        ca = caKey ? MakeCert(caKey.get(), nullptr, caKey.get(), "Brick Volley local authority", kCaDays, true)
                   : nullptr;
        if (!ca || !WriteFileAtomic(files.caKey, KeyPem(caKey.get()), 0600) ||
            !WriteFileAtomic(files.caCert, CertPem(ca.get()), 0644)) {
            LogError(kTag, "cannot make the certificate authority in '" + files.caCert.parent_path().string() +
                               "': " + OpenSslError());
            return false;
        }
        newCa = true;
        LogInfo(kTag, "made a new certificate authority: " + files.caCert.string());
    }

    CertPtr server = ReadCert(files.serverCert);
    KeyPtr serverKey = ReadKey(files.serverKey);
    // A new authority skips the check altogether, since a server certificate on disk was signed by
    // the earlier one.
    if (!newCa && server && serverKey && KeyFileModeOk(files.serverKey) &&
        ServerCertUsable(server.get(), serverKey.get(), ca.get()))
        return true;

    serverKey = NewKey();
    server = serverKey ? MakeCert(serverKey.get(), ca.get(), caKey.get(), "localhost", kServerDays, false) : nullptr;
    // The server's certificate goes first and the authority's after it, the order a TLS server
    // sends its chain in and the one ReadCert relies on.
    if (!server || !WriteFileAtomic(files.serverKey, KeyPem(serverKey.get()), 0600) ||
        !WriteFileAtomic(files.serverCert, CertPem(server.get()) + CertPem(ca.get()), 0644)) {
        LogError(kTag, "cannot make the server certificate in '" + files.serverCert.parent_path().string() +
                           "': " + OpenSslError());
        return false;
    }
    LogInfo(kTag, "made a new server certificate: " + files.serverCert.string());
    return true;
}

}  // namespace bv::service
