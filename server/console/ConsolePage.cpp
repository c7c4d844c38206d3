/*
 * Turns plain page functions into HTTP handlers that run only behind TLS and a live session, and
 * builds the HTML frame those pages answer with. A request enters through the guard, which looks
 * the cookie up in the store, fills a Session, checks the form token for changing requests and
 * then calls the page. The page answers through SendPage or Redirect, and both set the same
 * security headers. The session's csrf value links the two halves: pages write it into their
 * forms, and the guard compares it when the form comes back.
 */
#include "console/ConsolePage.h"

#include <thread>

#include "app/ServiceLog.h"
#include "console/Passwords.h"
#include "console/Upload.h"

namespace bv::service::console {
namespace {

// SendPage pastes this into a style element of the page. It has to stay inline: the policy in
// SecurityHeaders allows inline styles but no stylesheet from a URL.
constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:0;color:#222;background:#fafafa}"
    "header{background:#1f3b57;color:#fff;padding:.5em 1em;display:flex;flex-wrap:wrap;gap:1em;align-items:center}"
    "header a{color:#fff;text-decoration:none}header a:hover{text-decoration:underline}"
    "header form{margin-left:auto}main{padding:1em;max-width:70em}"
    "table{border-collapse:collapse;margin:.5em 0;background:#fff}td,th{border:1px solid #ccc;padding:.2em .5em;"
    "text-align:left;vertical-align:top}th{background:#eef2f6}td.n{text-align:right}"
    ".problems{background:#fde8e8;border:1px solid #d33;padding:.5em 1em}.ok{background:#e6f4ea;border:1px solid"
    " #2e9e4f;padding:.5em 1em}.note{color:#555}input[type=text],input[type=password],textarea{width:24em;max-width:100%}"
    "td input[type=text],input[size]{width:auto}textarea{height:6em}.chart{width:100%;max-width:760px;background:#fff;border:1px solid #ccc}"
    "fieldset{margin:.6em 0;background:#fff}button{padding:.2em .8em}";

}  // namespace

std::string Esc(std::string_view text) { return EscapeHtml(text); }

std::string Field(const HttpRequest& req, std::string_view name) { return req.Param(name).value_or(""); }

void SecurityHeaders(HttpResponse& res) {
    // No script anywhere: charts are SVG, forms are plain forms.
    res.SetHeader("Content-Security-Policy",
                  "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'; form-action 'self'; "
                  "frame-ancestors 'none'; base-uri 'none'");
    res.SetHeader("X-Content-Type-Options", "nosniff");
    res.SetHeader("X-Frame-Options", "DENY");
    // same-origin, not no-referrer: with no-referrer browsers send "Origin: null" on our own forms.
    res.SetHeader("Referrer-Policy", "same-origin");
    // Pages carry form tokens and operator data, so no cache may keep a copy.
    res.SetHeader("Cache-Control", "no-store");
    res.SetHeader("Strict-Transport-Security", "max-age=31536000");
}

// 303 makes the browser fetch the target with GET even after a POST, so a reload does not send the
// form again. Headers set before the call, such as a cookie, are kept.
void Redirect(HttpResponse& res, const std::string& to) {
    res.status = 303;
    res.SetHeader("Location", to);
    SecurityHeaders(res);
    res.SetContent("", "text/plain; charset=utf-8");
}

std::string CsrfField(const Session& s) { return "<input type=\"hidden\" name=\"csrf\" value=\"" + Esc(s.csrf) + "\">"; }

std::string ProblemList(const std::vector<std::string>& problems) {
    if (problems.empty()) return "";
    std::string out = "<div class=\"problems\" role=\"alert\"><p>Nothing was saved:</p><ul>";
    for (const auto& p : problems) out += "<li>" + Esc(p) + "</li>";
    return out + "</ul></div>\n";
}

// The title is escaped here but the body is pasted as it is, so callers must escape what they put
// in it. A null session leaves out the navigation and the sign-out form, as on the sign-in page.
void SendPage(HttpResponse& res, int status, const std::string& title, const Session* session, const std::string& body) {
    res.status = status;
    SecurityHeaders(res);
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                       "<title>" + Esc(title) + " · Brick Volley console</title><style>" + kStyle + "</style></head><body>\n";
    page += "<header><strong>Brick Volley console</strong>";
    if (session) {
        page += "<a href=\"/console\">Overview</a><a href=\"/console/settings/remote\">Remote settings</a>"
                "<a href=\"/console/settings/update\">Update offer</a><a href=\"/console/settings/promotion\">Promotion</a>"
                "<a href=\"/console/history\">History</a><a href=\"/console/rollout\">Rollout</a>"
                "<a href=\"/console/analytics\">Analytics</a><a href=\"/console/feedback\">Feedback</a>";
        page += "<form method=\"post\" action=\"/console/sign-out\">" + CsrfField(*session) + "<span>" +
                Esc(session->operatorName) + "</span> <button type=\"submit\" id=\"sign-out\">Sign out</button></form>";
    }
    page += "</header>\n<main>\n<h1>" + Esc(title) + "</h1>\n" + body + "</main></body></html>\n";
    res.SetContent(std::move(page), "text/html; charset=utf-8");
}

HttpHandler Guarded(ConsoleContext& ctx, bool changes, PageHandler page) {
    return [&ctx, changes, page = std::move(page)](const HttpRequest& req, HttpResponse& res) {
        if (!req.tls) {
            LogWarning("CONSOLE", req.method + " " + req.path + " from " + req.peer + " refused: not over TLS");
            // Only a GET is sent on to HTTPS; a form post would lose its body in the 303.
            if (req.method == "GET" && !ctx.options.httpsBase.empty())
                return Redirect(res, ctx.options.httpsBase + req.path + (req.rawQuery.empty() ? "" : "?" + req.rawQuery));
            return SendPage(res, 403, "HTTPS only", nullptr, "<p>The console answers over HTTPS only.</p>\n");
        }
        const auto token = req.Cookie(kSessionCookie);
        const std::string signIn = "/console/sign-in";
        if (!token || token->size() != 64) return Redirect(res, signIn);
        Session s;
        s.key = TokenDigest(*token);
        const auto row = ctx.store->FindSession(s.key);
        const std::int64_t now = ctx.now();
        if (!row) return Redirect(res, signIn);
        // Two limits apply: time since the last use, and total age, which use does not extend.
        // With idleSeconds 1800 and lastSeen 1000, a request at 2800 is still within the idle
        // limit and one at 2801 removes the row.
        if (now - row->lastSeen > ctx.options.idleSeconds || now - row->created > ctx.options.maxSessionSeconds) {
            ctx.store->RemoveSession(s.key);
            LogInfo("CONSOLE", "the session of '" + row->operatorName + "' expired");
            return Redirect(res, signIn + "?expired=1");
        }
        s.operatorName = row->operatorName;
        s.csrf = row->csrf;
        if (changes) {
            // The token a page put in its form, and (when the browser says) our own origin.
            std::string sent = Field(req, "csrf");
            // A multipart body has its fields in parts, so the token is taken from there when a
            // csrf part exists.
            if (const auto type = req.Header("content-type"); type && type->rfind("multipart/", 0) == 0) {
                const auto parts = ParseMultipart(*type, req.body);
                if (parts && parts->count("csrf")) sent = parts->find("csrf")->second.data;
            }
            const auto origin = req.Header("origin");
            const auto host = req.Header("host");
            // A missing Origin passes, because the form token is still required; a present one
            // must match the Host header under https.
            const bool originOk = !origin || (host && *origin == "https://" + *host);
            if (!SameSecret(sent, s.csrf) || !originOk) {
                LogWarning("CONSOLE", req.method + " " + req.path + " by '" + s.operatorName + "' refused: " +
                                          (originOk ? "missing or stale form token" : "another origin"));
                return SendPage(res, 403, "Form expired", &s,
                                "<p class=\"problems\">This form is stale or did not come from this console; nothing "
                                "was changed. Open the page again and repeat the change.</p>\n");
            }
        }
        // Only a request that passed the checks counts as use. The touch comes before the page so
        // that sign-out, which removes the row, has the last word.
        ctx.store->TouchSession(s.key, now);
        page(req, res, s);
    };
}

}  // namespace bv::service::console
