/*
 * Lets handlers written against HttpRequest and HttpResponse run on a cpp-httplib server.
 * ServeRouterOn registers one GET and one POST route; each turns the incoming request into an
 * HttpRequest with Convert, and Answer looks up the handler in the Router, runs it and copies its
 * result back. The router is held by pointer, so it must outlive the server's use of these routes.
 */
#include "console/HttplibBridge.h"

#include <algorithm>
#include <cctype>

namespace bv::service {
namespace {

HttpRequest Convert(const httplib::Request& in, std::string body, bool tls) {
    HttpRequest out;
    out.method = in.method;
    out.path = in.path;
    const auto q = in.target.find('?');
    if (q != std::string::npos) out.rawQuery = in.target.substr(q + 1);
    out.query = ParseUrlEncoded(out.rawQuery);
    for (const auto& [name, value] : in.headers) {
        // Lower-cased so a handler can look a header up by one spelling, whatever case the client
        // sent.
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        out.headers.emplace(std::move(lower), value);
    }
    const std::string type = in.get_header_value("Content-Type");
    // A prefix test, so a type followed by "; charset=utf-8" still counts as a form. It has to
    // read body before the move below empties it.
    if (type.rfind("application/x-www-form-urlencoded", 0) == 0) out.form = ParseUrlEncoded(body);
    out.body = std::move(body);
    out.peer = in.remote_addr;
    out.tls = tls;
    return out;
}

void Answer(const Router& router, const HttpRequest& req, httplib::Response& res) {
    const HttpHandler* handler = nullptr;
    switch (router.Find(req.method, req.path, &handler)) {
        case Router::Match::NoPath: res.status = 404; res.set_content("not found\n", "text/plain"); return;
        case Router::Match::WrongMethod: res.status = 405; res.set_content("method not allowed\n", "text/plain"); return;
        case Router::Match::Found: break;
    }
    HttpResponse out;
    (*handler)(req, out);
    res.status = out.status;
    std::string type = "text/plain";
    for (const auto& [name, value] : out.headers) {
        // Held back from the copied headers because httplib sets Content-Type itself from the type
        // argument; adding it here too would send it twice.
        if (name == "Content-Type") type = value;
        else res.headers.emplace(name, value);
    }
    if (out.stream) {
        // Copied into the lambda because httplib calls the provider after Answer has returned and
        // out is gone.
        auto producer = out.stream;
        res.set_chunked_content_provider(type, [producer](std::size_t, httplib::DataSink& sink) {
            std::string chunk;
            const bool more = producer(chunk);
            // The last call may carry data as well, so the chunk goes out before done(). A failed
            // write returns false, which ends the stream.
            if (!chunk.empty() && !sink.write(chunk.data(), chunk.size())) return false;
            if (!more) sink.done();
            return true;
        });
    } else {
        res.set_content(out.body, type);
    }
}

}  // namespace

void ServeRouterOn(httplib::Server& server, const Router& router, const std::string& prefix, bool tls) {
    const Router* r = &router;
    // With the prefix "/console" this matches "/console" and "/console/x" but not "/consolex".
    const std::string pattern = prefix + "(/.*)?";
    server.Get(pattern, [r, tls](const httplib::Request& req, httplib::Response& res) {
        Answer(*r, Convert(req, req.body, tls), res);
    });
    // The body is read raw: httplib would otherwise take multipart bodies apart itself.
    server.Post(pattern, [r, tls](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        std::string body;
        reader([&](const char* data, std::size_t size) {
            body.append(data, size);
            return true;
        });
        Answer(*r, Convert(req, std::move(body), tls), res);
    });
}

}  // namespace bv::service
