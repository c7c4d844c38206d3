// Sign-in, the overview, the edit pages, history with rollback, and rollouts.
#include "console/ConsoleRoutes.h"

#include <algorithm>
#include <thread>

#include "app/ServiceLog.h"
#include "console/ConsolePage.h"
#include "console/Passwords.h"
#include "console/Upload.h"

namespace bv::service {

void RegisterConsoleViews(Router& router, ConsoleContext& ctx);  // ConsoleViews.cpp

namespace console {
namespace {

// Browsers accept a __Host- cookie only with Secure, Path=/ and no Domain, which is what
// CookieHeader writes; changing those attributes there would make the browser drop this cookie.
constexpr const char* kSignInCookie = "__Host-bv_signin";
// Checked before the guard and the password hash see the input, so an oversized field costs
// neither. The name limit equals the 64 characters SignInGuard::Fail keeps, so RetryAfter, which
// looks up the full name, finds the same key.
constexpr std::size_t kMaxNameField = 64, kMaxPasswordField = 1024;
// Verified against when the name is unknown, so the answer takes as long as for a known one.
const std::string& DummyHash() {
    static const std::string hash = HashPassword("not a password of anyone").value_or("");
    return hash;
}

// maxAge is in seconds, and 0 tells the browser to delete the cookie. The value is not escaped, so
// pass only text that is valid in a cookie, such as RandomHex output or nothing.
std::string CookieHeader(const std::string& name, const std::string& value, std::int64_t maxAge) {
    return name + "=" + value + "; Path=/; Secure; HttpOnly; SameSite=Strict; Max-Age=" + std::to_string(maxAge);
}

// ---- sign-in ----

void SignInForm(HttpResponse& res, int status, const std::string& notice, bool problem) {
    // There is no session yet to hold a form token, so the same random value goes into a cookie
    // and a hidden field, and HandleSignIn compares the two. Each rendering makes a new one: a
    // sign-in form still open in another tab stops matching once this cookie replaces the old one.
    const std::string token = RandomHex(32);
    res.SetHeader("Set-Cookie", CookieHeader(kSignInCookie, token, 3600));
    std::string body;
    if (!notice.empty()) body += std::string("<p class=\"") + (problem ? "problems" : "note") + "\" role=\"alert\">" + Esc(notice) + "</p>\n";
    body += "<form method=\"post\" action=\"/console/sign-in\">"
            "<input type=\"hidden\" name=\"signin\" value=\"" + token + "\">"
            "<p><label>Operator <input type=\"text\" name=\"name\" id=\"name\" autocomplete=\"username\" maxlength=\"32\" required></label></p>"
            "<p><label>Password <input type=\"password\" name=\"password\" id=\"password\" autocomplete=\"current-password\" required></label></p>"
            "<p><button type=\"submit\" id=\"sign-in\">Sign in</button></p></form>\n";
    SendPage(res, status, "Sign in", nullptr, body);
}

// Over plain HTTP the browser is sent to the HTTPS address when one is configured, otherwise it
// gets a 403. The expired parameter comes from Guarded when it drops an old session.
void HandleSignInPage(ConsoleContext& ctx, const HttpRequest& req, HttpResponse& res) {
    if (!req.tls) {
        if (!ctx.options.httpsBase.empty()) return Redirect(res, ctx.options.httpsBase + "/console/sign-in");
        return SendPage(res, 403, "HTTPS only", nullptr, "<p>The console answers over HTTPS only.</p>\n");
    }
    SignInForm(res, 200, req.HasParam("expired") ? "Your session ended after a time without use. Please sign in again." : "",
               false);
}

// The checks run from cheap to costly: TLS, form token, field sizes, failure limit, and only then
// the password hash. A request stopped before the hash is not counted as a failure, so being
// refused for too many failures does not prolong the wait.
void HandleSignIn(ConsoleContext& ctx, const HttpRequest& req, HttpResponse& res) {
    if (!req.tls) {
        LogWarning("CONSOLE", "a sign-in from " + req.peer + " over plain HTTP refused (the password is not read)");
        return SendPage(res, 403, "HTTPS only", nullptr, "<p>The console answers over HTTPS only.</p>\n");
    }
    const std::string name = Field(req, "name"), password = Field(req, "password");
    const auto cookie = req.Cookie(kSignInCookie);
    if (!cookie || !SameSecret(*cookie, Field(req, "signin"))) {
        LogWarning("CONSOLE", "a sign-in from " + req.peer + " without its form token refused");
        return SignInForm(res, 403, "This sign-in form had expired; please try again.", true);
    }
    if (name.size() > kMaxNameField || password.size() > kMaxPasswordField || name.empty() || password.empty())
        return SignInForm(res, 400, "Give an operator name and a password.", true);
    const std::int64_t now = ctx.now();
    if (const std::int64_t wait = ctx.guard.RetryAfter(name, req.peer, now, ctx.options); wait > 0) {
        LogWarning("CONSOLE", "sign-in as '" + name.substr(0, 32) + "' from " + req.peer + " refused: too many failures");
        res.SetHeader("Retry-After", std::to_string(wait));
        // The wait is in seconds and the message rounds up to minutes: 61 seconds gives (61 + 59)
        // / 60 = 2, and 1 second gives 1.
        return SignInForm(res, 429,
                          "Too many failed sign-ins. Try again in " + std::to_string((wait + 59) / 60) + " minutes.", true);
    }
    const auto hash = OperatorNameOk(name) ? ctx.store->OperatorHash(name) : std::nullopt;
    // VerifyPassword stands first so that it runs for an unknown name too; with has_value() in
    // front, && would skip it and the quick answer would show which names exist.
    const bool ok = VerifyPassword(hash ? *hash : DummyHash(), password) && hash.has_value();
    if (!ok) {
        // The count returned includes this failure, so it is at least 1 and the shift below starts
        // at 0: 250, 500, 1000, 2000, then 4000 ms from the fifth failure on. The failure is
        // recorded before the wait, so sign-ins arriving meanwhile already see it.
        const int failures = ctx.guard.Fail(name, req.peer, now, ctx.options);
        LogWarning("CONSOLE", "failed sign-in as '" + (OperatorNameOk(name) ? name : std::string("(not a name)")) +
                                  "' from " + req.peer + " (" + std::to_string(failures) + " in the window)");
        // Each further failure waits longer before it is answered: 0.25 s doubling to 4 s.
        const auto wait = std::chrono::milliseconds(std::min(4000, 250 << std::min(failures - 1, 4)));
        if (ctx.pause) ctx.pause(wait);
        else std::this_thread::sleep_for(wait);
        return SignInForm(res, 401, "Wrong operator name or password.", true);
    }
    ctx.guard.Succeeded(name);
    // Each sign-in also sweeps out idle sessions; Guarded removes an expired one only when its own
    // cookie comes back.
    ctx.store->RemoveIdleSessions(now - ctx.options.idleSeconds);
    // The token itself goes only to the browser, while the store gets its digest as the key, from
    // which the cookie cannot be read back. The second RandomHex is the session's form token, and
    // both times start at now.
    const std::string token = RandomHex(32);
    SessionRow row{name, RandomHex(32), now, now};
    if (!ctx.store->AddSession(TokenDigest(token), row))
        return SignInForm(res, 503, "The console cannot store a session just now.", true);
    LogInfo("CONSOLE", "'" + name + "' signed in from " + req.peer);
    // Two cookies: headers are appended, SetHeader would keep only one.
    res.headers.emplace_back("Set-Cookie", CookieHeader(kSessionCookie, token, ctx.options.maxSessionSeconds));
    res.headers.emplace_back("Set-Cookie", CookieHeader(kSignInCookie, "", 0));
    Redirect(res, "/console");
}

// ---- the versions ----

SettingsJson HeadDocument(ConsoleContext& ctx, std::int64_t& head) {
    // head is set even when the document comes from elsewhere. With no saved version head is 0 and
    // the forms start from the file's configuration; the first save then goes on top of 0.
    head = ctx.store->HeadVersion();
    if (head > 0)
        if (auto v = ctx.store->GetVersion(head)) {
            // With exceptions off, text that is not JSON gives a discarded value, which is no
            // object, so the seed document is used instead.
            SettingsJson doc = SettingsJson::parse(v->doc, nullptr, false);
            if (doc.is_object()) return doc;
        }
    return SeedDocument(ctx.live->fileConfig());
}

// A name counts as known if it is in the drawn set or in the store. drawnPictures may be null,
// which leaves only the store.
bool PictureKnown(ConsoleContext& ctx, const std::string& name) {
    return (ctx.drawnPictures && ctx.drawnPictures->count(name)) || ctx.store->GetPicture(name).has_value();
}

std::string VersionLink(std::int64_t n) { return "<a href=\"/console/history?b=" + std::to_string(n) + "\">version " + std::to_string(n) + "</a>"; }

// A checked document saved on top of `expectedHead`; the outcome page is sent.
// share 1-99 sends it to that share of installs only; otherwise to all.
void SaveAndAnswer(ConsoleContext& ctx, HttpResponse& res, const Session& s, const std::string& page,
                   std::int64_t expectedHead, const SettingsJson& doc, const std::string& note,
                   const std::function<std::string(const std::vector<std::string>&)>& formAgain, int share = 100) {
    // The edit pages and the rollback end here: check, save, rollout, reload, answer. formAgain
    // builds what stands below the outcome; it gets the problems after a refusal and an empty list
    // after a success.
    auto problems = CheckDocument(doc, [&](const std::string& n) { return PictureKnown(ctx, n); });
    if (!PlainLine(note, 200)) problems.push_back("note: one line of at most 200 characters of UTF-8");
    if (!problems.empty()) {
        LogWarning("CONSOLE", "a save by '" + s.operatorName + "' refused: " + problems.front());
        return SendPage(res, 400, page, &s, formAgain(problems));
    }
    // The number is left unset here; the lines after a successful save read the one SaveVersion
    // fills in.
    SettingsVersion v;
    v.savedBy = s.operatorName;
    v.note = note;
    v.doc = doc.dump();
    // expectedHead is the version the operator's form was built from. If another save came in
    // between, the store answers Conflict and the newer version stays the head, so two people
    // editing at once do not overwrite each other.
    const SaveOutcome outcome = ctx.store->SaveVersion(expectedHead, v);
    if (outcome == SaveOutcome::Conflict) {
        const std::int64_t head = ctx.store->HeadVersion();
        LogWarning("CONSOLE", "a save by '" + s.operatorName + "' on version " + std::to_string(expectedHead) +
                                  " refused: version " + std::to_string(head) + " came first");
        return SendPage(res, 409, page, &s,
                        "<div class=\"problems\" role=\"alert\"><p>Conflict: " + VersionLink(head) +
                            " was saved while you edited version " + std::to_string(expectedHead) +
                            ". Nothing was overwritten and your change was not saved.</p><p><a href=\"/console/history?a=" +
                            std::to_string(expectedHead) + "&amp;b=" + std::to_string(head) +
                            "\">See what changed</a>, then <a href=\"\">open the page again</a> to make your change on top of it.</p></div>\n");
    }
    if (outcome == SaveOutcome::Failed)
        return SendPage(res, 503, page, &s, "<p class=\"problems\">The store failed; nothing was saved.</p>\n");
    // Only the base of the running rollout is kept. With base 7 and new version 9, a share of 10
    // gives SetRollout(7, 9, 10), which replaces an earlier trial; a share of 100 gives
    // SetRollout(9, 0, 0), which ends a trial and makes 9 everyone's.
    const RolloutState r = ctx.store->Rollout();
    const bool trial = share > 0 && share < 100;
    ctx.store->SetRollout(trial ? r.base : v.number, trial ? v.number : 0, trial ? share : 0);
    ctx.live->Reload();
    LogInfo("CONSOLE", "'" + s.operatorName + "' saved settings version " + std::to_string(v.number) +
                           (trial ? " for " + std::to_string(share) + " % of installs" : ""));
    // formAgain runs after the save, and the edit pages' forms read HeadVersion again, so the form
    // shown here carries the new version as its base and can be edited and saved once more.
    SendPage(res, 200, page, &s,
             "<p class=\"ok\" role=\"status\" id=\"saved\">Saved as " + VersionLink(v.number) + "; " +
                 (trial ? "the game's installs in the " + std::to_string(share) + " % group get it" : "every install gets it") +
                 " at its next fetch.</p>\n" + formAgain({}));
}

// base travels through the form and comes back to SaveAndAnswer as expectedHead, which is how a
// save knows which version the operator was looking at.
std::string BaseFields(const Session& s, std::int64_t head) {
    return CsrfField(s) + "<input type=\"hidden\" name=\"base\" value=\"" + std::to_string(head) + "\">";
}

// -1 means no usable number, and callers refuse the save. At most 18 digits are taken because any
// such number fits in 64 bits, so stoll cannot throw; a sign or a space is refused too.
std::int64_t BaseOf(const HttpRequest& req) {
    const std::string b = Field(req, "base");
    if (b.empty() || b.size() > 18 || b.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoll(b);
}

std::string NoteField() {
    return "<p><label>Note for the history (optional) <input type=\"text\" name=\"note\" maxlength=\"200\"></label></p>";
}

std::string ShareField() {
    return "<p><label>Send to <input type=\"text\" name=\"share\" value=\"100\" size=\"4\"> % of installs</label> "
           "<span class=\"note\">(100: everyone; 1-99: a trial group, see Rollout)</span></p>";
}

// The share typed on an edit page: 100 when empty.
std::optional<int> ShareOf(const HttpRequest& req) {
    // An empty field and a bad one differ: empty gives 100, while 0, 101 or 1a gives nullopt and
    // the caller reports it. Leading zeros are accepted, so 050 is 50.
    const std::string t = Field(req, "share");
    if (t.empty()) return 100;
    if (t.size() > 3 || t.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const int v = std::stoi(t);
    if (v < 1 || v > 100) return std::nullopt;
    return v;
}

// ---- remote settings ----

std::string RemoteForm(const Session& s, std::int64_t head, const SettingsJson& remote,
                       const std::vector<std::string>& problems) {
    // The table has one row per entry of remote_keys::kKeys, and HandleRemoteSave loops over the
    // same list, so a key of an existing kind added there is shown and read back without a change
    // here. The input names are the key names themselves.
    std::string body = ProblemList(problems);
    body += "<p class=\"note\">Editing version " + std::to_string(head) +
            ". An empty field is not sent: the game then keeps its own default. Types and ranges are the game's own.</p>\n";
    body += "<form method=\"post\" action=\"/console/settings/remote\">" + BaseFields(s, head) +
            "<table><tr><th>Key</th><th>Value</th><th>Type</th><th>Meaning</th></tr>\n";
    for (const auto& key : remote_keys::kKeys) {
        const std::string name(key.name);
        const std::string current = remote.contains(name) ? RemoteValueText(remote[name]) : "";
        body += "<tr><td><label for=\"k-" + name + "\">" + name + "</label></td><td>";
        std::string type;
        switch (key.kind) {
            case remote_keys::Kind::Bool:
                body += "<select name=\"" + name + "\" id=\"k-" + name + "\">";
                // The empty option means the key is not sent, so a boolean has three states here;
                // a checkbox could not tell false from absent.
                for (const char* option : {"", "true", "false"})
                    body += std::string("<option value=\"") + option + "\"" + (current == option ? " selected" : "") + ">" +
                            (*option ? option : "(not sent)") + "</option>";
                body += "</select>";
                type = "true or false";
                break;
            case remote_keys::Kind::Int:
                type = "whole number " + std::to_string(key.min) + " to " + std::to_string(key.max);
                break;
            case remote_keys::Kind::Float: type = "number"; break;
            case remote_keys::Kind::Text: type = "text, one line"; break;
        }
        if (key.kind != remote_keys::Kind::Bool)
            body += "<input type=\"text\" name=\"" + name + "\" id=\"k-" + name + "\" value=\"" + Esc(current) + "\">";
        body += "</td><td>" + Esc(type) + "</td><td>" + Esc(key.meaning) + "</td></tr>\n";
    }
    body += "</table>" + ShareField() + NoteField() + "<p><button type=\"submit\" id=\"save\">Save a new version</button></p></form>\n";
    return body;
}

void HandleRemotePage(ConsoleContext& ctx, const HttpRequest&, HttpResponse& res, const Session& s) {
    std::int64_t head = 0;
    const SettingsJson doc = HeadDocument(ctx, head);
    SendPage(res, 200, "Remote settings", &s, RemoteForm(s, head, doc["remoteSettings"], {}));
}

void HandleRemoteSave(ConsoleContext& ctx, const HttpRequest& req, HttpResponse& res, const Session& s) {
    std::int64_t head = 0;
    // The other sections come from the current head, while the save names the base in the form. If
    // the head moved on meanwhile, the two differ and the store reports a conflict, so no mix of
    // two versions is saved.
    SettingsJson doc = HeadDocument(ctx, head);
    const std::int64_t base = BaseOf(req);
    std::vector<std::string> problems;
    // The section is rebuilt from nothing rather than edited, so a field left empty removes its
    // key from the new version.
    SettingsJson remote = SettingsJson::object();
    for (const auto& key : remote_keys::kKeys) {
        const std::string text = Field(req, key.name);
        if (text.empty()) continue;
        std::string why;
        // Problems are collected over all keys instead of stopping at the first, so the operator
        // sees them in one go; the log takes only the first.
        if (auto v = ParseRemoteValue(key, text, why)) remote[std::string(key.name)] = *v;
        else problems.push_back(why);
    }
    const auto share = ShareOf(req);
    if (!share) problems.push_back("share: a whole number from 1 to 100");
    if (base < 0) problems.push_back("the form has no version to save on; open the page again");
    if (!problems.empty()) {
        LogWarning("CONSOLE", "remote settings from '" + s.operatorName + "' refused: " + problems.front());
        return SendPage(res, 400, "Remote settings", &s, RemoteForm(s, head, remote, problems));
    }
    doc["remoteSettings"] = remote;
    SaveAndAnswer(ctx, res, s, "Remote settings", base, doc, Field(req, "note"),
                  [&](const std::vector<std::string>& p) {
                      return RemoteForm(s, ctx.store->HeadVersion(), p.empty() ? remote : doc["remoteSettings"], p);
                  },
                  *share);
}

// ---- the update offer ----

std::string UpdateForm(const Session& s, std::int64_t head, const std::string& version, const std::string& notes,
                       const std::string& url, const std::vector<std::string>& problems) {
    // version, notes and url come in as text, not as a document, so a refused form can show what
    // the operator typed. BaseFields adds the form token and the base version the save needs.
    return ProblemList(problems) + "<p class=\"note\">Editing version " + std::to_string(head) +
           ". Installs older than this version are offered the update.</p>\n"
           "<form method=\"post\" action=\"/console/settings/update\">" + BaseFields(s, head) +
           "<p><label>Version <input type=\"text\" name=\"version\" id=\"version\" value=\"" + Esc(version) +
           "\"></label></p><p><label>What is new (one note a line)<br><textarea name=\"notes\" id=\"notes\">" + Esc(notes) +
           "</textarea></label></p><p><label>Store link <input type=\"text\" name=\"url\" id=\"url\" value=\"" + Esc(url) +
           "\"></label></p>" + NoteField() + "<p><button type=\"submit\" id=\"save\">Save a new version</button></p></form>\n";
}

// Turns the list into the one-note-a-line text that HandleUpdateSave splits again. An entry that
// is not a string is shown as its JSON text, and anything but an array gives an empty text.
std::string JoinNotes(const SettingsJson& notes) {
    std::string out;
    if (notes.is_array())
        for (const auto& n : notes) out += (n.is_string() ? n.get<std::string>() : n.dump()) + "\n";
    return out;
}

void HandleUpdatePage(ConsoleContext& ctx, const HttpRequest&, HttpResponse& res, const Session& s) {
    std::int64_t head = 0;
    const SettingsJson doc = HeadDocument(ctx, head);
    // Needs an update object in the document, since value() with a default works on objects only;
    // a missing member then shows as an empty field.
    const auto& u = doc["update"];
    SendPage(res, 200, "Update offer", &s,
             UpdateForm(s, head, u.value("version", ""), JoinNotes(u.value("notes", SettingsJson::array())), u.value("url", ""), {}));
}

void HandleUpdateSave(ConsoleContext& ctx, const HttpRequest& req, HttpResponse& res, const Session& s) {
    std::int64_t head = 0;
    SettingsJson doc = HeadDocument(ctx, head);
    const std::string version = Field(req, "version"), notesText = Field(req, "notes"), url = Field(req, "url");
    SettingsJson notes = SettingsJson::array();
    std::size_t at = 0;
    // Splits at line feeds, drops the carriage return browsers send before each, and skips empty
    // lines: a, CR LF, CR LF, b gives two notes, a and b. The <= lets through an index just past a
    // final line feed; the substring there is empty and the loop ends.
    while (at <= notesText.size() && notesText.size() <= 20000) {
        std::size_t end = notesText.find('\n', at);
        std::string line = notesText.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) notes.push_back(line);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    // Above 20000 bytes the loop does not run at all; one entry with the first 201 bytes stands
    // for the whole text, which bounds what goes to the check.
    if (notesText.size() > 20000) notes = SettingsJson::array({std::string(notesText.substr(0, 201))});
    doc["update"] = {{"version", version}, {"notes", notes}, {"url", url}};
    const std::int64_t base = BaseOf(req);
    auto again = [&](const std::vector<std::string>& p) {
        return UpdateForm(s, ctx.store->HeadVersion(), version, notesText.substr(0, 20000), url, p);
    };
    if (base < 0) return SendPage(res, 400, "Update offer", &s, again({"the form has no version to save on; open the page again"}));
    // No share is passed, so the default of 100 applies: the saved version becomes everyone's and
    // a running trial ends.
    SaveAndAnswer(ctx, res, s, "Update offer", base, doc, Field(req, "note"), again);
}

// ---- the promotion lists ----

std::string PictureChoice(ConsoleContext& ctx, const std::string& field, const std::string& current) {
    // The field prefix names both inputs, as in smallAds.1.picture and smallAds.1.upload, and
    // HandlePromotionSave looks for the same names.
    std::string out = "<select name=\"" + field + ".picture\">";
    std::vector<std::string> names;
    if (ctx.drawnPictures)
        for (const auto& [n, _] : *ctx.drawnPictures) names.push_back(n);
    // An uploaded picture is not among the drawn ones, so the current name is added; otherwise the
    // list could not preselect it, and saving the form unchanged would swap the picture for
    // another.
    if (!current.empty() && std::find(names.begin(), names.end(), current) == names.end()) names.push_back(current);
    for (const auto& n : names)
        out += "<option value=\"" + Esc(n) + "\"" + (n == current ? " selected" : "") + ">" + Esc(n) + "</option>";
    out += "</select> or upload <input type=\"file\" name=\"" + field + ".upload\" accept=\"image/png,image/jpeg\">";
    if (!current.empty()) out += " <img src=\"/pictures/" + Esc(current) + ".png\" alt=\"\" height=\"40\">";
    return out;
}

std::string PromotionForm(ConsoleContext& ctx, const Session& s, std::int64_t head, const SettingsJson& promo,
                          const std::vector<std::string>& problems) {
    std::string body = ProblemList(problems);
    // The multipart encoding is what lets the file inputs send their content. It is also why
    // Guarded and HandlePromotionSave read this form's fields from parts.
    body += "<p class=\"note\">Editing version " + std::to_string(head) +
            ". Pictures: PNG or JPEG, at most 2 MiB and 2048 pixels a side. A row without a link is removed.</p>\n"
            "<form method=\"post\" action=\"/console/settings/promotion\" enctype=\"multipart/form-data\">" +
            BaseFields(s, head);
    body += "<p><label>Levels passed before the rating prompt <input type=\"text\" name=\"rateCondition\" value=\"" +
            Esc(RemoteValueText(promo.value("rateCondition", SettingsJson(10)))) + "\" size=\"5\"></label></p>";
    const SettingsJson big = promo.contains("bigAd") ? promo["bigAd"] : SettingsJson(nullptr);
    body += "<fieldset><legend>Big ad</legend><label>Link <input type=\"text\" name=\"bigAd.url\" value=\"" +
            Esc(big.is_object() ? big.value("url", "") : "") + "\"></label> " +
            PictureChoice(ctx, "bigAd", big.is_object() ? big.value("picture", "") : "") + "</fieldset>\n";
    auto rows = [&](const char* key, const char* legend, std::size_t most, bool full) {
        const SettingsJson list = promo.contains(key) && promo[key].is_array() ? promo[key] : SettingsJson::array();
        body += std::string("<fieldset><legend>") + legend + "</legend><table><tr><th>#</th><th>Link</th>" +
                (full ? "<th>Title</th><th>Description</th><th>Stars</th>" : "") + "<th>Picture</th></tr>";
        // Shows the stored entries plus one blank row for a new one, but never more than the
        // limit: with a limit of 5, two entries give three rows and five entries give five. The
        // field names count from 1, as the save expects.
        for (std::size_t i = 0; i < std::min(most, list.size() + 1); ++i) {
            const SettingsJson item = i < list.size() && list[i].is_object() ? list[i] : SettingsJson::object();
            const std::string f = std::string(key) + "." + std::to_string(i + 1);
            body += "<tr><td>" + std::to_string(i + 1) + "</td><td><input type=\"text\" name=\"" + f + ".url\" value=\"" +
                    Esc(item.value("url", "")) + "\"></td>";
            if (full)
                body += "<td><input type=\"text\" name=\"" + f + ".title\" value=\"" + Esc(item.value("title", "")) +
                        "\" size=\"16\"></td><td><input type=\"text\" name=\"" + f + ".description\" value=\"" +
                        Esc(item.value("description", "")) + "\" size=\"24\"></td><td><input type=\"text\" name=\"" + f +
                        ".star\" value=\"" + Esc(RemoteValueText(item.value("star", SettingsJson(4)))) + "\" size=\"2\"></td>";
            body += "<td>" + PictureChoice(ctx, f, item.value("picture", "")) + "</td></tr>";
        }
        body += "</table></fieldset>\n";
    };
    // Keep these keys, limits and flags in step with the calls in HandlePromotionSave, which reads
    // the rows back up to its own limit.
    rows("smallAds", "Small ads", SettingsLimits::kMaxSmallAds, false);
    rows("moreApps", "More apps", SettingsLimits::kMaxMoreApps, true);
    body += NoteField() + "<p><button type=\"submit\" id=\"save\">Save a new version</button></p></form>\n";
    return body;
}

void HandlePromotionPage(ConsoleContext& ctx, const HttpRequest&, HttpResponse& res, const Session& s) {
    std::int64_t head = 0;
    const SettingsJson doc = HeadDocument(ctx, head);
    SendPage(res, 200, "Promotion", &s, PromotionForm(ctx, s, head, doc["promotion"], {}));
}

void HandlePromotionSave(ConsoleContext& ctx, const HttpRequest& req, HttpResponse& res, const Session& s) {
    std::int64_t head = 0;
    SettingsJson doc = HeadDocument(ctx, head);
    const auto parts = ParseMultipart(req.Header("content-type").value_or(""), req.body);
    if (!parts) return SendPage(res, 400, "Promotion", &s, PromotionForm(ctx, s, head, doc["promotion"], {"the form did not arrive whole"}));
    // A part with a file name is an upload and never counts as text; a missing part reads as
    // empty. Rows the form did not show thus read as rows without a link.
    auto field = [&](const std::string& name) -> std::string {
        auto it = parts->find(name);
        return it == parts->end() || !it->second.filename.empty() ? "" : it->second.data;
    };
    std::vector<std::string> problems;
    // The picture of a row: a new upload (stored by its content's hash) or the one chosen.
    std::vector<std::pair<std::string, std::pair<std::string, std::string>>> uploads;
    // A new upload wins over the name chosen in the list. Browsers send an upload part with an
    // empty file name when no file was picked, so that case falls through to the choice.
    auto picture = [&](const std::string& f) {
        auto up = parts->find(f + ".upload");
        if (up != parts->end() && !up->second.filename.empty() && !up->second.data.empty()) {
            std::string why;
            // A refused upload only adds a problem and returns the chosen name, so the rest of the
            // form is still read and the operator gets one list of problems.
            const auto info = CheckPicture(up->second.data, SettingsLimits::kMaxPictureBytes, SettingsLimits::kMaxPictureSide, why);
            if (!info) {
                problems.push_back(f + ": the upload '" + up->second.filename.substr(0, 80) + "' is " + why);
                return field(f + ".picture");
            }
            // The same bytes give the same name, so uploading a picture again leads to the same
            // entry.
            const std::string name = "u-" + TokenDigest(up->second.data).substr(0, 24);
            uploads.push_back({name, {info->type, up->second.data}});
            return name;
        }
        return field(f + ".picture");
    };
    SettingsJson promo = SettingsJson::object();
    const std::string rate = field("rateCondition");
    // One to six digits become a number, which stoi can hold. Other text stays a string as typed,
    // so CheckDocument sees it and the form can show it again.
    if (!rate.empty() && rate.size() <= 6 && rate.find_first_not_of("0123456789") == std::string::npos) promo["rateCondition"] = std::stoi(rate);
    else promo["rateCondition"] = rate;
    const std::string bigUrl = field("bigAd.url");
    const std::string bigPicture = picture("bigAd");
    promo["bigAd"] = bigUrl.empty() ? SettingsJson(nullptr) : SettingsJson{{"url", bigUrl}, {"picture", bigPicture}};
    auto rows = [&](const char* key, std::size_t most, bool full) {
        SettingsJson list = SettingsJson::array();
        // Rows without a link are skipped and the rest move up: links in rows 1 and 3 become
        // entries 1 and 2. picture(f) runs before the skip, so a bad upload in a row without a
        // link is still reported.
        for (std::size_t i = 1; i <= most; ++i) {
            const std::string f = std::string(key) + "." + std::to_string(i);
            const std::string url = field(f + ".url");
            const std::string pic = picture(f);
            if (url.empty()) continue;
            SettingsJson item = {{"url", url}, {"picture", pic}};
            if (full) {
                item["title"] = field(f + ".title");
                item["description"] = field(f + ".description");
                const std::string star = field(f + ".star");
                // A single digit becomes a number, '4' - '0' being 4; anything else stays text as
                // typed.
                if (star.size() == 1 && star[0] >= '0' && star[0] <= '9') item["star"] = star[0] - '0';
                else item["star"] = star;
            }
            list.push_back(item);
        }
        promo[key] = list;
    };
    rows("smallAds", SettingsLimits::kMaxSmallAds, false);
    rows("moreApps", SettingsLimits::kMaxMoreApps, true);
    // Same rule as BaseOf, but read from the multipart parts through field.
    auto base = [&]() -> std::int64_t {
        const std::string b = field("base");
        if (b.empty() || b.size() > 18 || b.find_first_not_of("0123456789") != std::string::npos) return -1;
        return std::stoll(b);
    }();
    if (base < 0) problems.push_back("the form has no version to save on; open the page again");
    if (!problems.empty()) {
        LogWarning("CONSOLE", "promotion from '" + s.operatorName + "' refused: " + problems.front());
        return SendPage(res, 400, "Promotion", &s, PromotionForm(ctx, s, head, promo, problems));
    }
    // Pictures are stored before the check, which asks whether they exist;
    // an unused one costs only its bytes.
    for (const auto& [name, pic] : uploads)
        if (!ctx.store->PutPicture(name, pic.first, pic.second))
            return SendPage(res, 503, "Promotion", &s, "<p class=\"problems\">The store failed; nothing was saved.</p>\n");
    // Replaced only now, after the early refusals and the uploads; the other sections stay as they
    // are in the head.
    doc["promotion"] = promo;
    SaveAndAnswer(ctx, res, s, "Promotion", base, doc, field("note"), [&](const std::vector<std::string>& p) {
        return PromotionForm(ctx, s, ctx.store->HeadVersion(), promo, p);
    });
}

// ---- overview, history, rollback, rollout ----

void HandleOverview(ConsoleContext& ctx, const HttpRequest&, HttpResponse& res, const Session& s) {
    // A trial of 0 means that none runs. The rid in the link picks this rollout on the analytics
    // page.
    const RolloutState r = ctx.store->Rollout();
    const std::int64_t head = ctx.store->HeadVersion();
    std::string body = "<table><tr><th>Every install gets</th><td>" + VersionLink(r.base) + "</td></tr>";
    body += "<tr><th>Trial</th><td>" +
            (r.trial ? VersionLink(r.trial) + " for " + std::to_string(r.share) + " % of installs since " + Esc(r.since) +
                           " (<a href=\"/console/analytics?rid=" + std::to_string(r.rid) + "\">compare</a>)"
                     : std::string("none")) +
            "</td></tr>";
    body += "<tr><th>Latest version</th><td>" + VersionLink(head) + "</td></tr>";
    body += "<tr><th>Analytics events stored</th><td>" + std::to_string(ctx.storage->CountAnalytics()) + "</td></tr>";
    body += "<tr><th>Storage</th><td>" + Esc(ctx.storage->Kind()) + "</td></tr></table>\n";
    body += "<p>The game fetches its remote settings at start and then at its refresh interval; a saved version reaches "
            "it at its next fetch.</p>\n";
    SendPage(res, 200, "Overview", &s, body);
}

// Gives -1 for anything but one to 18 digits. A 0 comes back as 0, so callers that need a version
// test for it themselves.
std::int64_t NumberOf(const std::string& text) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoll(text);
}

void HandleHistory(ConsoleContext& ctx, const HttpRequest& req, HttpResponse& res, const Session& s) {
    const std::int64_t head = ctx.store->HeadVersion();
    // Missing or out-of-range numbers fall back rather than fail. With head 5, no parameters
    // compare 4 with 5, b=3 alone compares 2 with 3, and a=9 counts as missing. Version 1 has no
    // predecessor and is compared with itself.
    std::int64_t b = NumberOf(Field(req, "b"));
    if (b <= 0 || b > head) b = head;
    std::int64_t a = NumberOf(Field(req, "a"));
    if (a <= 0 || a > head) a = b > 1 ? b - 1 : b;
    const RolloutState r = ctx.store->Rollout();
    std::string body;
    const auto va = ctx.store->GetVersion(a), vb = ctx.store->GetVersion(b);
    if (va && vb) {
        body += "<h2>Changes from version " + std::to_string(a) + " to " + std::to_string(b) + "</h2>\n";
        const auto rows = DiffDocuments(SettingsJson::parse(va->doc, nullptr, false), SettingsJson::parse(vb->doc, nullptr, false));
        if (rows.empty()) body += "<p id=\"diff\">No difference.</p>\n";
        else {
            body += "<table id=\"diff\"><tr><th>Setting</th><th>Version " + std::to_string(a) + "</th><th>Version " +
                    std::to_string(b) + "</th></tr>";
            for (const auto& row : rows)
                body += "<tr><td>" + Esc(row.path) + "</td><td>" + Esc(row.before) + "</td><td>" + Esc(row.after) + "</td></tr>";
            body += "</table>\n";
        }
    }
    body += "<form method=\"get\" action=\"/console/history\"><label>Compare version <input type=\"text\" name=\"a\" value=\"" +
            std::to_string(a) + "\" size=\"4\"></label> <label>with <input type=\"text\" name=\"b\" value=\"" +
            std::to_string(b) + "\" size=\"4\"></label> <button type=\"submit\">Show</button></form>\n";
    body += "<h2>Versions</h2><table><tr><th>#</th><th>Saved (UTC)</th><th>By</th><th>Note</th><th>Now</th><th></th></tr>\n";
    for (const auto& v : ctx.store->ListVersions(200)) {
        const std::string n = std::to_string(v.number);
        // Each row holds its own rollback form. Its base is the head at the time the page was
        // built, so a rollback from an old page is refused as a conflict once someone has saved.
        body += "<tr><td>" + n + "</td><td>" + Esc(v.savedAt) + "</td><td>" + Esc(v.savedBy) + "</td><td>" + Esc(v.note) +
                "</td><td>" + (v.number == r.base ? "every install" : v.number == r.trial ? "trial " + std::to_string(r.share) + " %" : "") +
                "</td><td><a href=\"/console/history?a=" + (v.number > 1 ? std::to_string(v.number - 1) : n) + "&amp;b=" + n +
                "\">changes</a> <form method=\"post\" action=\"/console/rollback\" style=\"display:inline\">" + CsrfField(s) +
                "<input type=\"hidden\" name=\"version\" value=\"" + n + "\"><input type=\"hidden\" name=\"base\" value=\"" +
                std::to_string(head) + "\"><button type=\"submit\" id=\"rollback-" + n + "\">Roll back to this</button></form></td></tr>\n";
    }
    body += "</table>\n";
    SendPage(res, 200, "History", &s, body);
}

// History is not rewritten: the old document is saved as a new version on top of the head, so with
// head 8 a rollback to 3 adds a version with the content of 3. It passes the same check as an edit
// and goes to every install, which ends a running trial.
void HandleRollback(ConsoleContext& ctx, const HttpRequest& req, HttpResponse& res, const Session& s) {
    const std::int64_t target = NumberOf(Field(req, "version")), base = BaseOf(req);
    const auto v = target > 0 ? ctx.store->GetVersion(target) : std::nullopt;
    if (!v || base < 0) return SendPage(res, 400, "History", &s, "<p class=\"problems\">No such version.</p>\n");
    const SettingsJson doc = SettingsJson::parse(v->doc, nullptr, false);
    SaveAndAnswer(ctx, res, s, "History", base, doc, "rollback to version " + std::to_string(target),
                  [](const std::vector<std::string>&) { return std::string("<p><a href=\"/console/history\">Back to the history</a></p>\n"); });
}

std::string RolloutForm(ConsoleContext& ctx, const Session& s, const std::vector<std::string>& problems) {
    const RolloutState r = ctx.store->Rollout();
    std::string body = ProblemList(problems);
    body += "<p>Every install gets " + VersionLink(r.base) + ". " +
            (r.trial ? "Trial: " + VersionLink(r.trial) + " for installs in the " + std::to_string(r.share) +
                           " % group, since " + Esc(r.since) + "."
                     : std::string("No trial runs.")) +
            "</p>\n<p class=\"note\">An install's group comes from its id, so it stays in its group across fetches. "
            "100 % makes the version everyone's; 0 % ends the trial.</p>\n";
    // The fields start with the running trial, or with the head version at 10 % when there is
    // none, so pressing Apply unchanged either repeats the trial or starts one.
    body += "<form method=\"post\" action=\"/console/rollout\">" + CsrfField(s) +
            "<p><label>Version <input type=\"text\" name=\"version\" id=\"rollout-version\" value=\"" +
            std::to_string(r.trial ? r.trial : ctx.store->HeadVersion()) + "\" size=\"5\"></label> <label>to <input type=\"text\" "
            "name=\"share\" id=\"rollout-share\" value=\"" + std::to_string(r.trial ? r.share : 10) +
            "\" size=\"4\"> % of installs</label> <button type=\"submit\" id=\"rollout-save\">Apply</button></p></form>\n";
    body += "<h2>Rollouts so far</h2><table><tr><th>#</th><th>Since (UTC)</th><th>Base</th><th>Trial</th><th>Share</th><th></th></tr>";
    for (const auto& x : ctx.store->ListRollouts(50))
        body += "<tr><td>" + std::to_string(x.rid) + "</td><td>" + Esc(x.since) + "</td><td>" + std::to_string(x.base) +
                "</td><td>" + std::to_string(x.trial) + "</td><td>" + std::to_string(x.share) +
                " %</td><td><a href=\"/console/analytics?rid=" + std::to_string(x.rid) + "\">compare the groups</a></td></tr>";
    return body + "</table>\n";
}

void HandleRolloutPage(ConsoleContext& ctx, const HttpRequest&, HttpResponse& res, const Session& s) {
    SendPage(res, 200, "Rollout", &s, RolloutForm(ctx, s, {}));
}

void HandleRolloutSave(ConsoleContext& ctx, const HttpRequest& req, HttpResponse& res, const Session& s) {
    // NumberOf gives -1 for anything but digits, which the range tests below refuse. The version
    // must exist even for a share of 0, where it only reaches the log.
    const std::int64_t version = NumberOf(Field(req, "version"));
    const std::int64_t share = NumberOf(Field(req, "share"));
    std::vector<std::string> problems;
    if (version <= 0 || !ctx.store->GetVersion(version)) problems.push_back("version: a saved version's number");
    if (share < 0 || share > 100) problems.push_back("share: a whole number from 0 to 100");
    if (!problems.empty()) return SendPage(res, 400, "Rollout", &s, RolloutForm(ctx, s, problems));
    const RolloutState r = ctx.store->Rollout();
    bool ok = true;
    // With base 4 and version 6: 100 % makes 6 the base and ends the trial, 0 % keeps 4 and ends
    // the trial, and 20 % keeps 4 as the base with 6 for a fifth of the installs.
    if (share == 100) ok = ctx.store->SetRollout(version, 0, 0);
    else if (share == 0) ok = ctx.store->SetRollout(r.base, 0, 0);
    else ok = ctx.store->SetRollout(r.base, version, static_cast<int>(share));
    if (!ok) return SendPage(res, 503, "Rollout", &s, "<p class=\"problems\">The store failed; nothing changed.</p>\n");
    ctx.live->Reload();
    LogInfo("CONSOLE", "'" + s.operatorName + "' set version " + std::to_string(version) + " to " + std::to_string(share) + " %");
    SendPage(res, 200, "Rollout", &s, "<p class=\"ok\" role=\"status\" id=\"saved\">Applied.</p>\n" + RolloutForm(ctx, s, {}));
}

void HandleSignOut(ConsoleContext& ctx, const HttpRequest&, HttpResponse& res, const Session& s) {
    // Removing the row ends the session on the server, so a kept copy of the cookie stops working
    // even if the browser ignores the deletion below.
    ctx.store->RemoveSession(s.key);
    LogInfo("CONSOLE", "'" + s.operatorName + "' signed out");
    res.SetHeader("Set-Cookie", CookieHeader(kSessionCookie, "", 0));
    Redirect(res, "/console/sign-in");
}

}  // namespace
}  // namespace console

// Returns the seconds to wait, or 0 when a sign-in may be tried. Name and peer have separate
// limits and the longer wait wins. The wait runs until the oldest failure leaves the window: with
// a window of 900, a first failure at 1000 and now 1300, it is 1000 + 900 - 1300 = 600.
std::int64_t SignInGuard::RetryAfter(const std::string& name, const std::string& peer, std::int64_t now,
                                     const ConsoleOptions& o) {
    std::lock_guard lock(mutex_);
    std::int64_t wait = 0;
    auto check = [&](std::map<std::string, std::deque<std::int64_t>>& m, const std::string& key, int most) {
        auto it = m.find(key);
        if (it == m.end()) return;
        Prune(it->second, now, o);
        if (static_cast<int>(it->second.size()) >= most)
            wait = std::max(wait, it->second.front() + o.failureWindowSeconds - now);
    };
    check(byName_, name, o.failuresPerOperator);
    check(byPeer_, peer, o.failuresPerPeer);
    return std::max<std::int64_t>(wait, 0);
}

// Records one failure under both the name and the peer, and returns how many the name has in the
// window, this one included; HandleSignIn sets its delay by that number.
int SignInGuard::Fail(const std::string& name, const std::string& peer, std::int64_t now, const ConsoleOptions& o) {
    std::lock_guard lock(mutex_);
    // A flood of made-up names must not grow the maps without end.
    for (auto* m : {&byName_, &byPeer_})
        if (m->size() > 10000) {
            // The sweep removes only keys whose failures have all left the window.
            for (auto it = m->begin(); it != m->end();) {
                Prune(it->second, now, o);
                it = it->second.empty() ? m->erase(it) : std::next(it);
            }
        }
    auto& n = byName_[name.substr(0, 64)];
    Prune(n, now, o);
    n.push_back(now);
    auto& p = byPeer_[peer];
    Prune(p, now, o);
    p.push_back(now);
    return static_cast<int>(n.size());
}

// Only the name's failures are forgotten. The peer's count stays, so one good sign-in does not
// reset the limit for guesses at other names from the same peer.
void SignInGuard::Succeeded(const std::string& name) {
    std::lock_guard lock(mutex_);
    byName_.erase(name);
}

// The caller must hold mutex_. Failures are appended as they happen, so the oldest stands in front
// and the loop can stop at the first one still inside the window. One exactly failureWindowSeconds
// old is dropped.
void SignInGuard::Prune(std::deque<std::int64_t>& q, std::int64_t now, const ConsoleOptions& o) {
    while (!q.empty() && q.front() <= now - o.failureWindowSeconds) q.pop_front();
}

// The handlers keep a pointer or reference to ctx, so ctx must outlive the router.
void RegisterConsoleRoutes(Router& router, ConsoleContext& ctx) {
    using namespace console;
    ConsoleContext* c = &ctx;
    router.Get("/console/sign-in", [c](const HttpRequest& q, HttpResponse& r) { HandleSignInPage(*c, q, r); });
    router.Post("/console/sign-in", [c](const HttpRequest& q, HttpResponse& r) { HandleSignIn(*c, q, r); });
    auto page = [c](void (*f)(ConsoleContext&, const HttpRequest&, HttpResponse&, const Session&)) {
        return [c, f](const HttpRequest& q, HttpResponse& r, const Session& s) { f(*c, q, r, s); };
    };
    // The flag marks a request that changes something and makes Guarded demand the form token. In
    // the routes below each Post passes true and each Get false, and a new Post needs true as
    // well. The two sign-in routes stay outside Guarded because no session exists yet.
    router.Post("/console/sign-out", Guarded(ctx, true, page(HandleSignOut)));
    router.Get("/console", Guarded(ctx, false, page(HandleOverview)));
    router.Get("/console/settings/remote", Guarded(ctx, false, page(HandleRemotePage)));
    router.Post("/console/settings/remote", Guarded(ctx, true, page(HandleRemoteSave)));
    router.Get("/console/settings/update", Guarded(ctx, false, page(HandleUpdatePage)));
    router.Post("/console/settings/update", Guarded(ctx, true, page(HandleUpdateSave)));
    router.Get("/console/settings/promotion", Guarded(ctx, false, page(HandlePromotionPage)));
    router.Post("/console/settings/promotion", Guarded(ctx, true, page(HandlePromotionSave)));
    router.Get("/console/history", Guarded(ctx, false, page(HandleHistory)));
    router.Post("/console/rollback", Guarded(ctx, true, page(HandleRollback)));
    router.Get("/console/rollout", Guarded(ctx, false, page(HandleRolloutPage)));
    router.Post("/console/rollout", Guarded(ctx, true, page(HandleRolloutSave)));
    RegisterConsoleViews(router, ctx);
}

}  // namespace bv::service
