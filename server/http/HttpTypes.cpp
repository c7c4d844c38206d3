/*
 * Gives handlers and the listener their common ground: lookups over a parsed request, setters that
 * fill a response, the route table and the text decoding. Handlers are registered in a Router
 * first; Find then picks one by method and path without changing the table. Lookups hand back
 * copies, so a result outlives the request. A response holds either a whole body or a producer of
 * pieces, and setting one through its method drops the other.
 */
#include "http/HttpTypes.h"

#include <algorithm>
#include <cctype>

namespace bv::service {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

// A field that is present but empty still counts: with "?a=" in the query and a=1 in the form, the
// answer is an empty string, not "1".
std::optional<std::string> HttpRequest::Param(std::string_view name) const {
    const std::string key(name);
    if (auto it = query.find(key); it != query.end()) return it->second;
    if (auto it = form.find(key); it != form.end()) return it->second;
    return std::nullopt;
}

// The comparison is exact and the stored names are lower case, so asking for "Content-Type" finds
// nothing.
std::optional<std::string> HttpRequest::Header(std::string_view lowerName) const {
    if (auto it = headers.find(std::string(lowerName)); it != headers.end()) return it->second;
    return std::nullopt;
}

// Walks each Cookie header pair by pair and splits at the first '=' only: in "a=1; b=x=y" the
// cookie b is "x=y". Names are case-sensitive, and a pair without '=' is skipped.
std::optional<std::string> HttpRequest::Cookie(std::string_view name) const {
    const auto range = headers.equal_range("cookie");
    for (auto it = range.first; it != range.second; ++it) {
        std::string_view rest = it->second;
        while (!rest.empty()) {
            const std::size_t semi = rest.find(';');
            const std::string_view pair = Trim(rest.substr(0, semi));
            // The last pair has no ';', and npos + 1 would wrap to 0 and leave rest unchanged for
            // ever, so it is emptied instead.
            rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
            const std::size_t eq = pair.find('=');
            if (eq == std::string_view::npos) continue;
            if (Trim(pair.substr(0, eq)) == name) return std::string(Trim(pair.substr(eq + 1)));
        }
    }
    return std::nullopt;
}

// Replaces a header whose name differs only in case, keeping its first spelling and place. A
// header that must appear twice has to be appended to headers directly.
void HttpResponse::SetHeader(std::string name, std::string value) {
    for (auto& [n, v] : headers) {
        if (std::equal(n.begin(), n.end(), name.begin(), name.end(),
                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                   std::tolower(static_cast<unsigned char>(b)); })) {
            v = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::move(name), std::move(value));
}

void HttpResponse::SetContent(std::string content, std::string contentType) {
    body = std::move(content);
    stream = nullptr;
    SetHeader("Content-Type", std::move(contentType));
}

void HttpResponse::SetStream(std::function<bool(std::string& chunk)> producer, std::string contentType) {
    body.clear();
    stream = std::move(producer);
    SetHeader("Content-Type", std::move(contentType));
}

// Find hands out pointers into routes_, which a later push_back may move, so registration has to
// be over before requests are matched.
void Router::Get(std::string path, HttpHandler handler) {
    routes_.push_back({"GET", std::move(path), false, std::move(handler)});
}
void Router::Post(std::string path, HttpHandler handler) {
    routes_.push_back({"POST", std::move(path), false, std::move(handler)});
}
void Router::GetPrefix(std::string prefix, HttpHandler handler) {
    routes_.push_back({"GET", std::move(prefix), true, std::move(handler)});
}
void Router::PostPrefix(std::string prefix, HttpHandler handler) {
    routes_.push_back({"POST", std::move(prefix), true, std::move(handler)});
}

// An exact route with the right method ends the search; otherwise the longest prefix wins, and the
// earlier one on a tie. An exact path registered for another method does not hide a prefix that
// fits. The handler pointer is written only on Found.
Router::Match Router::Find(std::string_view method, std::string_view path, const HttpHandler** handler) const {
    // HEAD is answered as GET (the listener drops the body).
    const std::string_view wanted = method == "HEAD" ? std::string_view("GET") : method;
    const Route* best = nullptr;
    bool pathKnown = false;
    for (const Route& route : routes_) {
        const bool matches = route.prefix ? path.substr(0, route.path.size()) == route.path : path == route.path;
        if (!matches) continue;
        pathKnown = true;
        if (route.method != wanted) continue;
        if (!route.prefix) {
            best = &route;
            break;
        }
        if (best == nullptr || route.path.size() > best->path.size()) best = &route;
    }
    if (best != nullptr) {
        *handler = &best->handler;
        return Match::Found;
    }
    return pathKnown ? Match::WrongMethod : Match::NoPath;
}

// Decodes in one pass, so "%252F" becomes "%2F" and not "/". "%2F" gives 2 * 16 + 15 = 47, which
// is '/'.
std::string UrlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;  // a stray '%' stands for itself
        }
    }
    return out;
}

// Splits before decoding, so an encoded '&' or '=' stays inside its value. "a=1&&b" gives a = "1"
// and b = "", and repeated names are all kept.
std::multimap<std::string, std::string> ParseUrlEncoded(std::string_view text) {
    std::multimap<std::string, std::string> fields;
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        const std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos) fields.emplace(UrlDecode(pair), std::string());
        else fields.emplace(UrlDecode(pair.substr(0, eq)), UrlDecode(pair.substr(eq + 1)));
    }
    return fields;
}

// Rebuilds each code point from its bytes: E2 82 AC starts as 2, becomes 0x82, then 0x20AC. Empty
// text passes.
bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t n = 0;
        char32_t code = 0;
        if (c < 0x80) { ++i; continue; }
        // 0xc0 and 0xc1 could only start overlong forms of ASCII, so leaving them out here spares
        // the two-byte case a check below.
        if (c >= 0xc2 && c <= 0xdf) { n = 1; code = c & 0x1f; }
        else if (c >= 0xe0 && c <= 0xef) { n = 2; code = c & 0x0f; }
        else if (c >= 0xf0 && c <= 0xf4) { n = 3; code = c & 0x07; }
        else return false;
        if (i + n >= text.size()) return false;  // cut short
        for (std::size_t k = 1; k <= n; ++k) {
            const unsigned char t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xc0) != 0x80) return false;
            code = (code << 6) | (t & 0x3f);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((n == 2 && code < 0x800) || (n == 3 && (code < 0x10000 || code > 0x10ffff)) || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += n + 1;
    }
    return true;
}

}  // namespace bv::service
