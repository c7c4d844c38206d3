// The game's web client against the real service over HTTPS: the service's
// own authority is trusted only when webService.caFile names it, and the
// addresses the game builds reach the service as they are.
#include <gtest/gtest.h>
#include <httplib.h>

#include <optional>

#include "platform/net/LocalServer.h"
#include "platform/net/WebClient.h"
#include "platform/services/Settings.h"
#include "support/RuntimeFixture.h"
#include "support/ServiceProcess.h"
#include "support/TestCertificates.h"

namespace bv {
namespace {

// Starts a service process for each test and offers a Get that waits for the answer, so the tests
// read as plain request and response.
class ServiceTlsTest : public test::RuntimeFixture {
protected:
    void SetUp() override {
        test::RuntimeFixture::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test sends requests to
        // a service that did not start.
        ASSERT_TRUE(service.Start(serviceDir.path())) << service.readyLine();
    }

    // Turns the client's callback into a return value by polling until the answer is in. The
    // request's 5 s timeout is half of the pump's 10 s, so the client can report its own timeout
    // while the local that the callback fills is still alive.
    WebResponse Get(const std::string& url, const std::string& caFile) {
        WebRequestOptions options;
        options.timeoutSeconds = 5.0f;
        options.caFile = caFile;
        std::optional<WebResponse> answer;
        client.Get(url, options, [&](const WebResponse& r) { answer = r; });
        test::PumpUntil([this] { client.Poll(); }, [&] { return answer.has_value(); }, 5000,
                        std::chrono::seconds(10));
        return answer.value_or(WebResponse{WebError::Timeout, 0, "", "no answer"});
    }

    // Members are destroyed in reverse order: the client goes first, then the service, and its
    // folder last, once nothing uses it.
    test::TempDataDir serviceDir;
    test::ServiceProcess service;
    WebClient client;
};

TEST_F(ServiceTlsTest, TheServiceAuthorityIsTrustedOnlyWhenNamed) {
    const std::string url = service.httpsBase() + "/remote-settings";
    struct Case {
        const char* name;
        std::string caFile;
        WebError error;
    };
    // An empty caFile leaves only the system's authorities, which do not know the service's. The
    // last row shows that naming a file does not switch the check off: it must be the right
    // authority.
    const Case cases[] = {
        {"the service's authority", service.caFile().string(), WebError::None},
        {"the system's authorities only", "", WebError::Tls},
        {"another authority", test::Certificates().caCert.string(), WebError::Tls},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WebResponse r = Get(url, c.caFile);
        EXPECT_EQ(r.error, c.error) << r.message;
        if (c.error == WebError::None) {
            EXPECT_NE(r.body.find("display_home_ads"), std::string::npos);
        }
    }
}

TEST_F(ServiceTlsTest, TheFeedbackAddressWithItsStarReachesTheService) {
    // The query is passed unescaped, minus sign included, as one finished address.
    const WebResponse page = Get(service.httpsBase() +
                                     "/index.php/fb?id=com.brickvolley.game&dev=0a1b2c3d&ver=105&star=-1",
                                 service.caFile().string());
    ASSERT_TRUE(page.ok()) << page.message;
    EXPECT_NE(page.body.find("<form"), std::string::npos);
    // The page must be fetched first, since that visit creates the row looked for here. This
    // second request uses plain HTTP and a separate client, so it does not depend on the code
    // under test.
    auto admin = httplib::Client(service.httpBase()).Get("/admin");
    ASSERT_TRUE(admin);
    // The whole row is matched in order, which shows that each query value landed in its own
    // column and that -1 kept its sign.
    EXPECT_NE(admin->body.find("<td>visit</td><td>com.brickvolley.game</td><td>0a1b2c3d</td><td>105</td><td>-1</td>"),
              std::string::npos);
}

// A certificate our authority signed, but for another host name: only the
// host-name check stands between the game and whoever holds it.
class HostNameTest : public test::RuntimeFixture {};

TEST_F(HostNameTest, ACertificateFromATrustedAuthorityForAnotherHostIsRefused) {
    ASSERT_TRUE(test::Certificates().ok);
    auto routes = [](httplib::Server& s) {
        s.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    };
    struct Case {
        const char* name;
        std::filesystem::path cert, key;
        WebError error;
    };
    // Both certificates come from the authority named in caFile, and both servers are reached as
    // 127.0.0.1. The first row proves that this setup works, so the refusal in the second can only
    // come from the host name.
    const Case cases[] = {
        {"issued for 127.0.0.1", test::Certificates().serverCert, test::Certificates().serverKey, WebError::None},
        {"issued for other.example", test::Certificates().otherHostCert, test::Certificates().otherHostKey,
         WebError::Tls},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A server's certificate is fixed when it is constructed, so each case gets its own server
        // and, below, its own client with no connection left from the case before.
        test::LocalServer server(routes, c.cert.string(), c.key.string());
        // Without this, a server that failed to start would show up as a misleading connection
        // error.
        ASSERT_TRUE(server.running());
        WebClient client;
        WebRequestOptions options;
        options.timeoutSeconds = 5.0f;
        options.caFile = test::Certificates().caCert.string();
        std::optional<WebResponse> answer;
        client.Get(server.Url("/hello"), options, [&](const WebResponse& r) { answer = r; });
        test::PumpUntil([&] { client.Poll(); }, [&] { return answer.has_value(); }, 5000, std::chrono::seconds(10));
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->error, c.error) << answer->message;
        if (c.error == WebError::None) {
            EXPECT_EQ(answer->body, "hello");
        }
    }
}

}  // namespace
}  // namespace bv
