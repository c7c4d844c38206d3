// One address check for everything that leaves the game: what the web client
// fetches and what the device opens must be refused for the same reasons,
// and the log line must name the real one.
#include "platform/net/AddressCheck.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/engine/Log.h"
#include "platform/net/WebClient.h"
#include "platform/services/Device.h"

namespace bv {
namespace {

// The prefixes include the slashes, so "http:evil.example.com" fails on its scheme and not on a
// missing host.
constexpr std::string_view kWeb[] = {"http://", "https://"};

// One address with the verdict expected for it. The reason is a fragment to search for, not the
// whole text, and is empty for addresses that pass.
struct AddressCase {
    const char* name;
    std::string address;
    AddressProblem problem;
    const char* reason;  // part of the log line
};

const AddressCase kCases[] = {
    {"plain", "https://api.brickvolley.example/index.php/info?id=x", AddressProblem::None, ""},
    {"port and user", "http://me@127.0.0.1:8080/a", AddressProblem::None, ""},
    {"ipv6", "http://[::1]:8080/a", AddressProblem::None, ""},
    {"utf8 path", "https://example.org/caf\xc3\xa9", AddressProblem::None, ""},
    {"empty", "", AddressProblem::Empty, "empty"},
    {"no host, a path", "http:///etc/passwd", AddressProblem::NoHost, "no host"},
    {"no host, a query", "https://?a=1", AddressProblem::NoHost, "no host"},
    {"only a port", "http://:80/x", AddressProblem::NoHost, "no host"},
    {"only a user", "http://user@/x", AddressProblem::NoHost, "no host"},
    {"nothing after the scheme", "https://", AddressProblem::NoHost, "no host"},
    {"broken utf8", "https://example.org/\xc3(", AddressProblem::BadUtf8, "UTF-8"},
    {"overlong utf8", "https://example.org/\xc0\xaf", AddressProblem::BadUtf8, "UTF-8"},
    {"surrogate", "https://example.org/\xed\xa0\x80", AddressProblem::BadUtf8, "UTF-8"},
    {"cut utf8", "https://example.org/\xe2\x82", AddressProblem::BadUtf8, "UTF-8"},
    {"blank", "https://example.org/a b", AddressProblem::BlankOrControl, "blank or control"},
    {"newline", "https://example.org/\nrm", AddressProblem::BlankOrControl, "blank or control"},
    {"file scheme", "file:///etc/passwd", AddressProblem::Scheme, "only http"},
    {"no slashes", "http:evil.example.com", AddressProblem::Scheme, "only http"},
    {"too long", "https://a/" + std::string(kMaxAddressLength, 'a'), AddressProblem::TooLong, "longer than"},
};

TEST(AddressCheck, NamesTheFirstProblem) {
    for (const AddressCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const AddressVerdict verdict = CheckAddress(c.address, kWeb);
        EXPECT_EQ(verdict.problem, c.problem) << verdict.reason;
        // An empty reason is found in any string, so for passing addresses this line checks
        // nothing and the problem value decides.
        EXPECT_NE(verdict.reason.find(c.reason), std::string::npos) << verdict.reason;
        EXPECT_EQ(verdict.ok(), c.problem == AddressProblem::None);
    }
}

TEST(AddressCheck, DeviceAndWebClientRefuseAlikeAndSayWhy) {
    auto previous = Device::SetOpenHandler([](std::string_view) { return true; });
    WebClient client;
    for (const AddressCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const bool allowed = c.problem == AddressProblem::None;
        EXPECT_EQ(WebClient::IsAllowedUrl(c.address), allowed);
        EXPECT_EQ(Device::IsAllowedURL(c.address), allowed);
        // Addresses that pass stop here, so the test sends no request to the network.
        if (allowed) continue;
        LogCapture log;
        EXPECT_FALSE(Device::OpenURL(c.address));
        EXPECT_TRUE(log.Contains("DEVICE: refused to open")) << log.Text();
        EXPECT_TRUE(log.Contains(c.reason)) << log.Text();
        std::optional<WebResponse> r;
        client.Get(c.address, [&r](const WebResponse& answer) { r = answer; });
        // One poll is enough, because a refused address has no server to wait for. The callback
        // writes to r by reference, so it has to run within this pass of the loop.
        client.Poll();
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->error, WebError::InvalidUrl);
        EXPECT_NE(r->message.find(c.reason), std::string::npos) << r->message;
    }
    Device::SetOpenHandler(std::move(previous));
}

TEST(AddressCheck, LoggedAddressesShowNoRawBytes) {
    // The stray C3, the newline and the 7F byte each turn into one "?", while "(" stays. Below,
    // 300 characters are cut to 200.
    EXPECT_EQ(ShownAddress("https://e.org/\xc3(\n\x7f"), "https://e.org/?(??");
    EXPECT_EQ(ShownAddress(std::string(300, 'a')).size(), 200u);
}

}  // namespace
}  // namespace bv
