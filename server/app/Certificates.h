#pragma once
// The service's own certificate authority and server certificate, kept in its
// data folder:
//
//     tls/ca.pem          the authority's certificate (give this to the game)
//     tls/ca.key          its private key (mode 0600)
//     tls/server.pem      the server certificate for 127.0.0.1, ::1 and localhost,
//                         followed by the authority's certificate
//     tls/server.key      its private key (mode 0600)
//
// At start-up the files are reused when they load, belong together and the
// server certificate is valid for at least another day; otherwise what is
// missing or stale is made anew (a new authority makes a new server
// certificate). Keys are P-256; nothing secret is ever logged or printed.
#include <filesystem>
#include <string>

namespace bv::service {

struct TlsFiles {
    std::filesystem::path caCert;
    std::filesystem::path caKey;
    std::filesystem::path serverCert;
    std::filesystem::path serverKey;
};

TlsFiles TlsFilesIn(const std::filesystem::path& dataDir);

// Makes sure the four files exist and are usable. False (logged) when they
// cannot be made.
bool EnsureCertificates(const std::filesystem::path& dataDir, TlsFiles& files);

}  // namespace bv::service
