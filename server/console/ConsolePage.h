#pragma once
// What every console page shares: the signed-in session, the page frame with
// its headers, forms' hidden fields, and the guard that runs before a handler.
#include <string>
#include <string_view>

#include "console/ConsoleRoutes.h"
#include "routes/Html.h"

namespace bv::service::console {

struct Session {
    std::string key;  // SHA-256 of the cookie's token
    std::string operatorName;
    std::string csrf;
};

using PageHandler = std::function<void(const HttpRequest&, HttpResponse&, const Session&)>;

// Wraps a page: TLS, a live session, and for a changing request the CSRF token.
HttpHandler Guarded(ConsoleContext& ctx, bool changes, PageHandler page);

// The whole page: security headers, the frame, the navigation (when signed in).
void SendPage(HttpResponse& res, int status, const std::string& title, const Session* session, const std::string& body);
void SecurityHeaders(HttpResponse& res);
void Redirect(HttpResponse& res, const std::string& to);

std::string CsrfField(const Session& s);
std::string Esc(std::string_view text);
// A field of the query or the form, or "".
std::string Field(const HttpRequest& req, std::string_view name);
// Problems as a list the operator can read.
std::string ProblemList(const std::vector<std::string>& problems);

}  // namespace bv::service::console
