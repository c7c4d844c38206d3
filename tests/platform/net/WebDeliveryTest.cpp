// When answers are handed to the game: live (first poll after arrival, in
// completion order) or fixed (the n-th poll after the request, whatever the
// network did), which keeps headless runs repeatable.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/LocalServer.h"
#include "platform/net/WebClient.h"
#include "support/RuntimeFixture.h"
#include "support/TestCertificates.h"

namespace bv {
namespace {

// Holds /stall answers until the test lets them go (a stalled service).
std::atomic<bool> stallReleased{false};
std::atomic<int> fastServed{0};

void DeliveryRoutes(httplib::Server& s) {
    s.Get("/stall", [](const httplib::Request&, httplib::Response& res) {
        for (int i = 0; i < 500 && !stallReleased; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content("late", "text/plain");
    });
    s.Get("/fast", [](const httplib::Request&, httplib::Response& res) {
        ++fastServed;
        res.set_content("fast", "text/plain");
    });
    s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        res.set_content("slow", "text/plain");
    });
}

class WebDeliveryTest : public test::RuntimeFixture {
protected:
    WebClient::Callback Record() {
        return [this](const WebResponse& r) { arrived.push_back(r.ok() ? r.body : "error"); };
    }
    test::LocalServer server{DeliveryRoutes};
    WebClient client;
    std::vector<std::string> arrived;
};

TEST_F(WebDeliveryTest, FixedDeliveryHandsEveryAnswerOverAtTheSamePollInRequestOrder) {
    ASSERT_TRUE(server.running());
    client.SetDeliveryFrames(5);
    client.Get(server.Url("/slow"), Record());
    client.Get(server.Url("/fast"), Record());
    for (int poll = 1; poll < 5; ++poll) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the fast one has long arrived
        client.Poll();
        EXPECT_TRUE(arrived.empty()) << "poll " << poll;
    }
    client.Poll();  // waits for the slow one
    EXPECT_EQ(arrived, (std::vector<std::string>{"slow", "fast"}));
    EXPECT_EQ(client.pending(), 0u);
}

TEST_F(WebDeliveryTest, LiveDeliveryIsInCompletionOrderAndNeverWaits) {
    ASSERT_TRUE(server.running());
    client.Get(server.Url("/slow"), Record());
    client.Get(server.Url("/fast"), Record());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(test::PumpUntil([this] { client.Poll(); }, [this] { return arrived.size() == 2; }));
    EXPECT_EQ(arrived, (std::vector<std::string>{"fast", "slow"}));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(350));
}

TEST_F(WebDeliveryTest, ACancelledHeldAnswerIsNeverDelivered) {
    ASSERT_TRUE(server.running());
    client.SetDeliveryFrames(3);
    const auto id = client.Get(server.Url("/fast"), Record());
    client.Get(server.Url("/fast"), Record());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    client.Poll();  // both have arrived and are held
    client.Cancel(id);
    client.Poll();
    client.Poll();
    EXPECT_EQ(arrived, (std::vector<std::string>{"fast"}));
}

TEST_F(WebDeliveryTest, FixedDeliveryWaitsForAStalledServerOnlyUpToItsBound) {
    ASSERT_TRUE(server.running());
    stallReleased = false;
    client.SetDeliveryFrames(3, std::chrono::milliseconds(300));
    WebRequestOptions patient;
    patient.timeoutSeconds = 8.0f;  // the request's own time-out would hold the frame this long
    WebError stalledError = WebError::None;
    client.Get(server.Url("/stall"), patient, [&](const WebResponse& r) {
        stalledError = r.error;
        arrived.push_back(r.ok() ? r.body : "error");
    });
    client.Get(server.Url("/fast"), Record());
    client.Poll();
    client.Poll();
    EXPECT_TRUE(arrived.empty());
    const auto start = std::chrono::steady_clock::now();
    client.Poll();  // the due poll
    const auto held = std::chrono::steady_clock::now() - start;
    stallReleased = true;
    EXPECT_LT(held, std::chrono::milliseconds(1500)) << "the frame is held no longer than the bound";
    EXPECT_EQ(arrived, (std::vector<std::string>{"error", "fast"})) << "still in request order, at the due poll";
    EXPECT_EQ(stalledError, WebError::Timeout);
    EXPECT_EQ(client.pending(), 0u);
}

// Connecting, the TLS handshake, sending and reading happen off the game
// thread: once the frame's poll has handed a request over, it reaches the
// server and its answer comes in while the game does not poll at all (a long
// frame), and the next poll only hands the answer over.
TEST_F(WebDeliveryTest, TransfersMoveAlongWithoutTheGameThread) {
    ASSERT_TRUE(test::Certificates().ok);
    test::LocalServer tls{DeliveryRoutes, test::Certificates().serverCert.string(), test::Certificates().serverKey.string()};
    ASSERT_TRUE(tls.running());
    fastServed = 0;
    WebRequestOptions options;
    options.caFile = test::Certificates().caCert.string();
    client.Get(tls.Url("/fast"), options, Record());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(fastServed.load(), 0) << "nothing goes out before the frame's poll";
    client.Poll();  // the end of the frame that asked
    for (int i = 0; i < 500 && fastServed.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(fastServed.load(), 1) << "the handshake and the request went through with no further poll";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the answer comes back meanwhile
    EXPECT_TRUE(arrived.empty()) << "callbacks only ever run inside a poll";
    client.Poll();
    EXPECT_EQ(arrived, (std::vector<std::string>{"fast"}));
}

}  // namespace
}  // namespace bv
