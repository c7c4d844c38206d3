#pragma once
// One running service (SQLite, fresh data folder) per test, and clients for
// its two listeners; the HTTPS client trusts the service's own authority only.
#include <httplib.h>
#include <gtest/gtest.h>

#include <memory>

#include "support/ServiceProcess.h"
#include "support/TempDataDir.h"

namespace bv::test {

class ServiceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.Start(dir.path())) << "ready line: '" << service.readyLine() << "'";
    }

    httplib::Client Http() const {
        httplib::Client client(service.httpBase());
        client.set_connection_timeout(5);
        client.set_read_timeout(5);
        return client;
    }
    httplib::Client Https() const {
        httplib::Client client(service.httpsBase());
        client.set_ca_cert_path(service.caFile().c_str());
        client.enable_server_certificate_verification(true);
        client.set_connection_timeout(5);
        client.set_read_timeout(5);
        return client;
    }

    TempDataDir dir;
    ServiceProcess service;
};

}  // namespace bv::test
