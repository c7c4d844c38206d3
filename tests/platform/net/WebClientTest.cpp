/*
 * Runs the web client against a small local server and checks that every outcome arrives as a
 * value in a callback. A test issues a request, steps frames until an optional is filled, then
 * looks at error, status, body and message. Answers are handed out by a poll, so nothing may
 * arrive inside the call that made the request, not even a refusal. Local variables captured by
 * reference receive the answers, so they have to live until the answer is in or the request is
 * cancelled. The last test needs no server and checks how the limits are read from settings.
 */
#include "platform/net/WebClient.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "platform/engine/Log.h"
#include "platform/net/LocalServer.h"
#include "platform/services/Settings.h"
#include "support/RuntimeFixture.h"

namespace bv {
namespace {

void Routes(httplib::Server& s) {
    s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("hello from the server", "text/plain");
    });
    s.Get("/status/500", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("boom", "text/plain");
    });
    s.Get("/exact", [](const httplib::Request&, httplib::Response& res) {
        // As long as the 1000-byte cap that Limits sets by default, to test the boundary itself.
        res.set_content(std::string(1000, 'x'), "text/plain");
    });
    s.Get("/big/known", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(5000, 'x'), "text/plain");
    });
    // No Content-Length up front: only counting what arrives can catch it.
    s.Get("/big/chunked", [](const httplib::Request&, httplib::Response& res) {
        // Called again and again with the number of bytes sent so far: ten chunks of 500 go out,
        // then done() ends the body at 5000. A cap of 1000 is passed on the third chunk.
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            const std::string chunk(500, 'y');
            if (offset < 5000) sink.write(chunk.data(), chunk.size());
            else sink.done();
            return true;
        });
    });
    s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
        // Far longer than the 0.2 s timeout used with this route, yet short enough not to hold up
        // the server's shutdown for long.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        res.set_content("late", "text/plain");
    });
    s.Get("/redirect/hello", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
    s.Get("/redirect/file", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("file:///etc/hostname");
    });
    s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
        // Sends back the content type and the body, so a test can check what really went over the
        // wire.
        res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
    });
}

WebRequestOptions Limits(float timeoutSeconds = 3.0f, std::size_t maxBodyBytes = 1000) {
    WebRequestOptions o;
    o.timeoutSeconds = timeoutSeconds;
    o.maxBodyBytes = maxBodyBytes;
    return o;
}

class WebClientTest : public test::RuntimeFixture {
protected:
    // Steps frames until `r` holds an answer (bounded in frames and time).
    bool AwaitAnswer(const std::optional<WebResponse>& r) {
        // Steps frames and never calls Poll itself, so an answer that arrives shows that the frame
        // polls the client.
        return test::PumpUntil([this] { Step(); }, [&] { return r.has_value(); });
    }
    // The callback keeps a reference to r, so r must outlive the request.
    WebClient::Callback Into(std::optional<WebResponse>& r) {
        return [&r](const WebResponse& answer) { r = answer; };
    }

    // Declared before the client, so the client is destroyed first, while the server is still up.
    test::LocalServer server{Routes};
    WebClient client;
};

TEST_F(WebClientTest, GetDeliversTheBodyOnTheMainThreadDuringAFrame) {
    ASSERT_TRUE(server.running());
    std::optional<WebResponse> r;
    std::thread::id caller;
    client.Get(server.Url("/hello"), Limits(), [&](const WebResponse& answer) {
        caller = std::this_thread::get_id();
        r = answer;
    });
    EXPECT_FALSE(r.has_value()) << "answers come from a poll, never from inside Get";
    EXPECT_EQ(client.pending(), 1u);
    ASSERT_TRUE(AwaitAnswer(r));
    EXPECT_TRUE(r->ok()) << r->message;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "hello from the server");
    // The callback stored the id of its thread; it must be the one that steps the frames, not a
    // worker.
    EXPECT_EQ(caller, std::this_thread::get_id());
    EXPECT_EQ(client.pending(), 0u);
}

// One request that must fail, with the answer expected for it. A null body means that the text is
// not checked, as for the server's own 404 page.
struct FailureCase {
    const char* path;
    float timeoutSeconds;
    WebError error;
    int status;
    const char* body;
};

TEST_F(WebClientTest, ErrorsAreValuesWithStatusAndMessage) {
    const FailureCase cases[] = {
        {"/status/500", 3.0f, WebError::HttpStatus, 500, "boom"},
        {"/no/such/page", 3.0f, WebError::HttpStatus, 404, nullptr},
        {"/big/known", 3.0f, WebError::TooLarge, 200, ""},
        {"/big/chunked", 3.0f, WebError::TooLarge, 200, ""},
        {"/slow", 0.2f, WebError::Timeout, 0, ""},
        {"/redirect/file", 3.0f, WebError::InvalidUrl, 302, ""},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.path);
        std::optional<WebResponse> r;
        client.Get(server.Url(c.path), Limits(c.timeoutSeconds, 1000), Into(r));
        ASSERT_TRUE(AwaitAnswer(r));
        EXPECT_EQ(r->error, c.error) << r->message;
        // The status tells how far the request got: 200 for a body that grew too large after good
        // headers, 302 for a refused redirect, 0 when no answer came in time.
        EXPECT_EQ(r->status, c.status);
        if (c.body) {
            EXPECT_EQ(r->body, c.body);
        }
        // The message has to name the address that was asked for; in the redirect case that is not
        // the target.
        EXPECT_NE(r->message.find(c.path), std::string::npos) << r->message;
    }
}

TEST_F(WebClientTest, ABodyExactlyAtTheCapAndARedirectToHttpArrive) {
    std::optional<WebResponse> exact, redirected;
    // Both requests are under way together. They may finish in either order, since AwaitAnswer
    // returns at once for an answer already in.
    client.Get(server.Url("/exact"), Limits(3.0f, 1000), Into(exact));
    client.Get(server.Url("/redirect/hello"), Limits(), Into(redirected));
    ASSERT_TRUE(AwaitAnswer(exact));
    ASSERT_TRUE(AwaitAnswer(redirected));
    EXPECT_TRUE(exact->ok()) << exact->message;
    EXPECT_EQ(exact->body.size(), 1000u);
    EXPECT_TRUE(redirected->ok()) << redirected->message;
    EXPECT_EQ(redirected->body, "hello from the server");
}

TEST_F(WebClientTest, NobodyListeningIsANetworkError) {
    std::optional<WebResponse> r;
    client.Get(test::DeadUrl("/x"), Limits(2.0f), Into(r));
    ASSERT_TRUE(AwaitAnswer(r));
    EXPECT_EQ(r->error, WebError::Network) << r->message;
    EXPECT_EQ(r->status, 0);
}

TEST_F(WebClientTest, OnlyWellFormedHttpAddressesAreUsed) {
    struct UrlCase {
        const char* url;
        bool allowed;
    };
    // The scheme is matched without regard to case, and "httpx" shows that starting with "http" is
    // not enough. Allowed rows are not fetched, so nothing needs to listen at their addresses.
    const UrlCase cases[] = {
        {"http://127.0.0.1:1/a?b=c", true}, {"HTTPS://example.org/", true}, {"https://example.org", true},
        {"", false}, {"ftp://127.0.0.1/x", false}, {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
        {"http://", false}, {"https:///path", false}, {"http://127.0.0.1/a b", false},
        {"http://127.0.0.1/\x01", false}, {"httpx://example.org", false},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(WebClient::IsAllowedUrl(c.url), c.allowed);
        if (c.allowed) continue;
        std::optional<WebResponse> r;
        client.Get(c.url, Limits(), Into(r));
        EXPECT_FALSE(r.has_value()) << "even a refusal is reported from the next poll";
        client.Poll();
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->error, WebError::InvalidUrl);
    }
    EXPECT_FALSE(WebClient::IsAllowedUrl("http://a/" + std::string(WebClient::kMaxUrlLength, 'a')));
}

TEST_F(WebClientTest, PostSendsAUrlEncodedForm) {
    // A space becomes "+", and "&", "=" and "/" are escaped so they cannot be taken for form
    // syntax. The two bytes of the accented letter are escaped one by one, and "~" stays as it is.
    EXPECT_EQ(WebClient::EncodeForm({{"appId", "com.brickvolley.game"}, {"q", "a b&c=d/\xc3\xa9~"}}),
              "appId=com.brickvolley.game&q=a+b%26c%3Dd%2F%C3%A9~");
    EXPECT_EQ(WebClient::EncodeForm({}), "");
    std::optional<WebResponse> r;
    client.Post(server.Url("/echo"), {{"appId", "com.brickvolley.game"}, {"note", "x y"}}, Limits(), Into(r));
    ASSERT_TRUE(AwaitAnswer(r));
    ASSERT_TRUE(r->ok()) << r->message;
    EXPECT_EQ(r->body, "application/x-www-form-urlencoded|appId=com.brickvolley.game&note=x+y");
}

TEST_F(WebClientTest, CancelledRequestsNeverCallBackEvenFromTheSameBatch) {
    int calls = 0;
    std::optional<WebResponse> last;
    const auto dropped = client.Get(server.Url("/hello"), Limits(), [&](const WebResponse&) { ++calls; });
    client.Cancel(dropped);
    // Two refusals land in one batch: the first cancels the second.
    WebClient::RequestId second = 0;
    // Captures second by reference, because its value is set on the next line. That is early
    // enough, since callbacks wait for a poll.
    client.Get("ftp://x", Limits(), [&](const WebResponse&) { client.Cancel(second); });
    second = client.Get("ftp://y", Limits(), [&](const WebResponse&) { ++calls; });
    // A callback may start a new request.
    client.Get("ftp://z", Limits(), [&](const WebResponse&) { client.Get(server.Url("/hello"), Limits(), Into(last)); });
    ASSERT_TRUE(AwaitAnswer(last));
    EXPECT_TRUE(last->ok()) << last->message;
    EXPECT_EQ(calls, 0);
    // Cancelled requests must not stay in the count, nor may the one started from inside a
    // callback.
    EXPECT_EQ(client.pending(), 0u);

    client.Get(server.Url("/slow"), Limits(), [&](const WebResponse&) { ++calls; });
    client.CancelAll();
    Step(5);
    EXPECT_EQ(calls, 0);
}

TEST(WebRequestOptionsTest, LimitsComeFromSettingsAndBadOnesAreRefused) {
    struct OptionCase {
        const char* json;
        float timeout;
        std::size_t cap;
        bool logged;
    };
    // Missing values give 10 s and 1048576 bytes without a log line. Zero, negative, huge or
    // non-numeric values give the same defaults, but are logged.
    const OptionCase cases[] = {
        {R"({})", 10.0f, 1u << 20, false},
        {R"({"webService":{"timeoutSeconds":2.5,"maxBodyBytes":4096}})", 2.5f, 4096, false},
        {R"({"webService":{"timeoutSeconds":0,"maxBodyBytes":-1}})", 10.0f, 1u << 20, true},
        {R"({"webService":{"timeoutSeconds":1e9,"maxBodyBytes":"big"}})", 10.0f, 1u << 20, true},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.json);
        Settings settings;
        ASSERT_TRUE(settings.LoadText(c.json, "test"));
        // Capturing starts after the settings have loaded, so the lines seen come from reading the
        // limits.
        LogCapture log;
        const WebRequestOptions o = WebRequestOptions::FromSettings(settings);
        EXPECT_FLOAT_EQ(o.timeoutSeconds, c.timeout);
        EXPECT_EQ(o.maxBodyBytes, c.cap);
        EXPECT_EQ(log.Contains("HTTP"), c.logged) << log.Text();
    }
}

}  // namespace
}  // namespace bv
