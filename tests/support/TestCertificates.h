#pragma once
// Certificates for TLS servers on 127.0.0.1 in tests, made once per test run
// with the openssl tool (started without a shell): a private authority, a
// server certificate it signed for 127.0.0.1 and localhost, one it signed
// for another host name, and a self-signed one no authority vouches for.
#include <filesystem>

namespace bv::test {

struct TestCertificates {
    std::filesystem::path caCert;       // the authority a test names in webService.caFile
    std::filesystem::path serverCert;   // signed by caCert
    std::filesystem::path serverKey;
    std::filesystem::path rogueCert;    // self-signed, trusted by nobody
    std::filesystem::path rogueKey;
    std::filesystem::path otherHostCert;  // signed by caCert, but for other.example only
    std::filesystem::path otherHostKey;
    bool ok = false;
};

// Made on first use in a folder removed at exit.
const TestCertificates& Certificates();

}  // namespace bv::test
