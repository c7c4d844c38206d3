#pragma once
// What a route handler sees and answers, whatever carries the bytes: the
// listener parses a request into an HttpRequest (size limits already applied),
// finds the handler in the Router and writes the HttpResponse back.
//
//     Router router;
//     router.Get("/remote-settings", [&](const HttpRequest& req, HttpResponse& res) {
//         res.SetContent(settingsJson, "application/json; charset=utf-8");
//     });
//     router.Post("/analytics/batch", HandleBatch);
//     router.GetPrefix("/pictures/", HandlePicture);   // req.path keeps the whole path
//
// Handlers run on worker threads, never on the thread that reads sockets, so
// they may block on the storage; they must not keep references to the request.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bv::service {

struct HttpRequest {
    std::string method;                         // "GET", "POST", ...
    std::string path;                           // decoded path, no query: "/index.php/info"
    std::string rawQuery;                       // as sent, without '?'
    std::multimap<std::string, std::string> query;  // decoded query fields
    std::multimap<std::string, std::string> form;   // decoded urlencoded body fields (POST)
    std::multimap<std::string, std::string> headers;  // names in lower case
    std::string body;                           // the raw body
    std::string peer;                           // the peer's address, "127.0.0.1"
    bool tls = false;                           // arrived over TLS (directly or, from a trusted proxy, forwarded)

    // A query field, else a form field; nothing when neither is present.
    std::optional<std::string> Param(std::string_view name) const;
    bool HasParam(std::string_view name) const { return Param(name).has_value(); }
    // A header by its lower-case name.
    std::optional<std::string> Header(std::string_view lowerName) const;
    // A cookie from the Cookie header.
    std::optional<std::string> Cookie(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // When set, the body is produced in pieces instead of from `body`: called
    // until it returns false; each call appends the next piece to `chunk`
    // (the listener sends it, with chunked transfer, before calling again).
    std::function<bool(std::string& chunk)> stream;

    void SetHeader(std::string name, std::string value);
    void SetContent(std::string content, std::string contentType);
    void SetStream(std::function<bool(std::string& chunk)> producer, std::string contentType);
};

using HttpHandler = std::function<void(const HttpRequest&, HttpResponse&)>;

// Exact paths first, then the longest matching prefix; no match is a 404 and
// a known path with another method a 405, both answered by the listener.
class Router {
public:
    void Get(std::string path, HttpHandler handler);
    void Post(std::string path, HttpHandler handler);
    void GetPrefix(std::string prefix, HttpHandler handler);
    void PostPrefix(std::string prefix, HttpHandler handler);

    enum class Match { Found, NoPath, WrongMethod };
    // The handler for a request, or why there is none.
    Match Find(std::string_view method, std::string_view path, const HttpHandler** handler) const;

private:
    struct Route {
        std::string method;
        std::string path;
        bool prefix = false;
        HttpHandler handler;
    };
    std::vector<Route> routes_;
};

// Percent-decoding ('+' as a space) and the split of "a=1&b=2" into fields.
std::string UrlDecode(std::string_view text);
std::multimap<std::string, std::string> ParseUrlEncoded(std::string_view text);
// Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF):
// what JSON and PostgreSQL's text hold, so outside text is checked before either.
bool IsUtf8(std::string_view text);

}  // namespace bv::service
