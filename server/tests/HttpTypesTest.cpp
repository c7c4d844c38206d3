#include "http/HttpTypes.h"

#include <gtest/gtest.h>

namespace bv::service {
namespace {

TEST(UrlEncodedTest, DecodesFieldsAndKeepsStrayPercents) {
    struct Case {
        const char* text;
        std::multimap<std::string, std::string> fields;
    };
    const Case cases[] = {
        {"a=1&b=two+words", {{"a", "1"}, {"b", "two words"}}},
        {"k=%E2%9C%93&k=2", {{"k", "\xE2\x9C\x93"}, {"k", "2"}}},
        {"p=100%&q=%zz&r=%4", {{"p", "100%"}, {"q", "%zz"}, {"r", "%4"}}},
        {"&&flag&=v", {{"flag", ""}, {"", "v"}}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseUrlEncoded(c.text), c.fields) << c.text;
}

TEST(Utf8Test, TakesEveryWellFormedLengthAndRefusesWhatJsonOrPostgresWouldNot) {
    struct Case {
        std::string text;
        bool ok;
    };
    const Case cases[] = {
        {"", true},
        {"plain ascii", true},
        {"\xc3\xa9", true},                 // two bytes
        {"\xe6\x97\xa5", true},             // three
        {"\xf0\x9f\x8e\xaf", true},         // four
        {"\xf4\x8f\xbf\xbf", true},         // U+10FFFF, the last
        {"\xba", false},                     // a stray continuation byte
        {"a\xc3", false},                    // cut short at the end
        {"\xe6\x97x", false},               // cut short inside
        {"\xc0\xaf", false},                 // overlong '/'
        {"\xe0\x80\xaf", false},             // overlong, three bytes
        {"\xed\xa0\x80", false},             // a surrogate
        {"\xf4\x90\x80\x80", false},         // past U+10FFFF
        {"\xff", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsUtf8(c.text), c.ok) << testing::PrintToString(c.text);
}

TEST(HttpRequestTest, ParamPrefersQueryAndCookiesAreSplit) {
    HttpRequest req;
    req.query = {{"id", "q"}};
    req.form = {{"id", "f"}, {"only", "form"}};
    req.headers = {{"cookie", "a=1; session = abc ;b=2"}};
    EXPECT_EQ(req.Param("id"), "q");
    EXPECT_EQ(req.Param("only"), "form");
    EXPECT_FALSE(req.HasParam("none"));
    EXPECT_EQ(req.Cookie("session"), "abc");
    EXPECT_EQ(req.Cookie("b"), "2");
    EXPECT_FALSE(req.Cookie("sess").has_value());
}

TEST(RouterTest, ExactBeforePrefixLongestPrefixAndWrongMethod) {
    Router router;
    std::string hit;
    router.Get("/a", [&](const HttpRequest&, HttpResponse&) { hit = "exact"; });
    router.GetPrefix("/", [&](const HttpRequest&, HttpResponse&) { hit = "root"; });
    router.GetPrefix("/a/", [&](const HttpRequest&, HttpResponse&) { hit = "a-prefix"; });
    router.Post("/p", [&](const HttpRequest&, HttpResponse&) { hit = "post"; });
    const struct {
        const char* method;
        const char* path;
        Router::Match match;
        const char* hit;
    } cases[] = {
        {"GET", "/a", Router::Match::Found, "exact"},
        {"HEAD", "/a", Router::Match::Found, "exact"},
        {"GET", "/a/b", Router::Match::Found, "a-prefix"},
        {"GET", "/zzz", Router::Match::Found, "root"},
        {"POST", "/p", Router::Match::Found, "post"},
        {"POST", "/a", Router::Match::WrongMethod, ""},
        {"PUT", "/p", Router::Match::WrongMethod, ""},
    };
    HttpRequest req;
    HttpResponse res;
    for (const auto& c : cases) {
        hit.clear();
        const HttpHandler* handler = nullptr;
        ASSERT_EQ(router.Find(c.method, c.path, &handler), c.match) << c.method << " " << c.path;
        if (handler != nullptr && c.match == Router::Match::Found) (*handler)(req, res);
        EXPECT_EQ(hit, c.hit) << c.method << " " << c.path;
    }
    Router empty;
    const HttpHandler* none = nullptr;
    EXPECT_EQ(empty.Find("GET", "/", &none), Router::Match::NoPath);
}

TEST(HttpResponseTest, SetHeaderReplacesCaseInsensitively) {
    HttpResponse res;
    res.SetHeader("Content-Type", "text/plain");
    res.SetContent("x", "application/json");
    res.SetHeader("cache-control", "no-store");
    ASSERT_EQ(res.headers.size(), 2u);
    EXPECT_EQ(res.headers[0].second, "application/json");
    res.SetStream([](std::string&) { return false; }, "text/csv");
    EXPECT_TRUE(res.body.empty());
    EXPECT_TRUE(static_cast<bool>(res.stream));
}

}  // namespace
}  // namespace bv::service
