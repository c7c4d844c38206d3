// Readers of what strangers send the service: whole requests through its
// routes, the console's picture uploads and typed remote values, and the
// progress snapshot both the game and the service read.
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include "FuzzTargets.h"
#include "console/ConsoleRoutes.h"
#include "console/LiveSettings.h"
#include "console/Passwords.h"
#include "console/SettingsDoc.h"
#include "console/Upload.h"
#include "http/HttpTypes.h"
#include "profile/ProgressSnapshot.h"
#include "routes/BackupRoutes.h"
#include "routes/PromoPictures.h"
#include "routes/ServiceRoutes.h"
#include "app/ServiceLog.h"
#include "services/RemoteSettingsKeys.h"
#include "storage/BackupStore.h"
#include "storage/ConsoleStore.h"
#include "storage/Storage.h"

namespace bv::fuzz {
namespace {

using service::HttpRequest;
using service::HttpResponse;

// One service, its stores in a scratch folder, for the whole run: the routes
// are what is fuzzed, not opening databases.
struct FuzzService {
    std::filesystem::path dir;
    std::unique_ptr<service::Storage> storage;
    std::unique_ptr<service::BackupStore> backups;
    // Borrows the storage through a raw pointer, as backupContext does with the backup store, so
    // both stores have to outlive the requests.
    service::ServiceContext context;
    service::BackupContext backupContext;
    service::Router router;

    // Both stores open the same database file. The contexts are filled before the routes are
    // registered with them, and a missing folder or store aborts, since no input could be judged
    // without it.
    FuzzService() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bv-fuzz-service.XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        storage = service::OpenSqliteStorage(dir / "service.sqlite");
        backups = std::make_unique<service::BackupStore>(service::OpenBackupSqlite(dir / "service.sqlite"));
        if (!storage || !backups) std::abort();
        context.config = service::ServiceConfig::Defaults();
        context.storage = storage.get();
        context.httpBase = "http://127.0.0.1:8080";
        context.httpsBase = "https://127.0.0.1:8443";
        backupContext.store = backups.get();
        // A fixed time keeps the backup routes' outcome from depending on when an input is run,
        // which a replay needs.
        backupContext.now = [] { return std::int64_t{1798675200}; };
        // Limits would turn every later input into a 429 and hide the routes.
        backupContext.limits.requestsPerMinute = 1 << 30;
        backupContext.limits.codeTriesPer10Minutes = 1 << 30;
        service::RegisterRoutes(router, context);
        service::RegisterBackupRoutes(router, backupContext);
    }
    // The stores are released before the folder is removed, so the database is not deleted from
    // under an open connection.
    ~FuzzService() {
        backups.reset();
        storage.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Cuts one line off `rest` and drops a single trailing carriage return: "a\r\nb" gives "a" and
// leaves "b". Without a line break the whole remainder is the line. Exhausted text gives an empty
// line, just as a blank line does, so callers that stop on empty also stop at the end.
std::string_view NextLine(std::string_view& rest) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// The cast to unsigned char is needed because tolower is undefined for negative values, and input
// bytes above 0x7f can be negative as plain char.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Parameters stay in the result, as in "text/html; charset=utf-8", which is why callers compare
// prefixes. A response without the header gives an empty string.
std::string ContentType(const HttpResponse& res) {
    for (const auto& [name, value] : res.headers)
        if (Lower(name) == "content-type") return Lower(value);
    return "";
}

// Outside bytes end up in log lines; none may split a line or carry an escape.
bool& RawByteLogged() {
    // The flag is static so that the watcher can set it without a capture while callers clear and
    // read the same variable. The watcher is installed once, by the initialiser below, on the
    // first call.
    static bool logged = false;
    static const bool watching = [] {
        service::SetLogWatcher([](const std::string& line) {
            for (unsigned char c : line)
                if (c < 0x20 || c == 0x7f) logged = true;
        });
        return true;
    }();
    (void)watching;
    // Returned by reference: Answer clears it just before the handler and reads it just after, so
    // lines logged between inputs are not blamed on the next one.
    return logged;
}

// The input is a request as it would arrive once the listener has read it:
// "METHOD TARGET" (a leading '!' makes the peer a far address), header lines,
// a blank line, the body. The request is built the way the listener builds it.
HttpRequest BuildRequest(std::string_view input) {
    // For example, "!GET /shop?x=1" gives the far peer, method GET, path "/shop" and raw query
    // "x=1".
    std::string_view rest = input;
    std::string_view first = NextLine(rest);
    HttpRequest req;
    req.peer = "127.0.0.1";
    if (!first.empty() && first.front() == '!') {
        req.peer = "203.0.113.7";
        first.remove_prefix(1);
    }
    // Without a space the whole line becomes the method and the target falls back to "/", so even
    // an empty input yields a complete request.
    const auto space = first.find(' ');
    req.method = std::string(first.substr(0, space));
    std::string_view target = space == std::string_view::npos ? std::string_view("/") : first.substr(space + 1);
    const auto q = target.find('?');
    // The query is cut off before decoding; the other way round, an encoded question mark inside
    // the path would be taken for the start of the query.
    req.path = service::UrlDecode(target.substr(0, q));
    if (q != std::string_view::npos) req.rawQuery = std::string(target.substr(q + 1));
    req.query = service::ParseUrlEncoded(req.rawQuery);
    // Stops at the blank line or at the end of the input. A line without a colon is skipped, not
    // treated as an error, and names are stored in lower case, the form used by the lookups below.
    for (std::string_view line = NextLine(rest); !line.empty(); line = NextLine(rest)) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        req.headers.emplace(Lower(line.substr(0, colon)), std::string(value));
    }
    req.body = std::string(rest);
    // A prefix match lets a content type with a charset parameter still fill the form. The raw
    // body is kept beside it.
    if (Lower(req.Header("content-type").value_or("")).rfind("application/x-www-form-urlencoded", 0) == 0)
        req.form = service::ParseUrlEncoded(req.body);
    // The mere presence of this header marks the request as TLS, its value being ignored, so an
    // input can reach both sides of a TLS check without a real connection.
    req.tls = req.Header("x-fuzz-tls").has_value();
    return req;
}

// Runs the request's handler, if an address takes it, and judges the answer.
std::string Answer(const service::Router& router, const HttpRequest& req, std::string_view input) {
    // An unknown address or method is a sane outcome, so it ends the check before any handler
    // runs.
    const service::HttpHandler* handler = nullptr;
    if (router.Find(req.method, req.path, &handler) != service::Router::Match::Found) return "";
    RawByteLogged() = false;
    HttpResponse res;
    (*handler)(req, res);  // an exception escaping here is a finding: the listener would answer 500
    if (RawByteLogged()) return "a log line carries a raw control byte";
    if (res.status < 100 || res.status > 599) return "status " + std::to_string(res.status);
    // 503 is accepted as an answer; any other status from 500 to 599 counts as a failure that the
    // request caused.
    if (res.status >= 500 && res.status != 503) return "a stranger's request failed the service: " + std::to_string(res.status);
    std::string body = res.body;
    if (res.stream) {
        std::string chunk;
        // Streamed pieces are appended to the fixed body so that the checks below see one text.
        // The last piece is added before the stop test, since a stream may deliver data together
        // with its end. The bound keeps an endless stream from hanging the run.
        for (int pieces = 0; pieces < 10000; ++pieces) {
            chunk.clear();
            const bool more = res.stream(chunk);
            body += chunk;
            if (!more) break;
        }
    }
    const std::string type = ContentType(res);
    // accept reports bad JSON as false and does not throw, so the failure comes back with a
    // message.
    if (type.rfind("application/json", 0) == 0 && !nlohmann::json::accept(body))
        return "a JSON answer that is not JSON";
    // Here the body as a whole is not one JSON document, so the lines are tested one by one; blank
    // ones are allowed.
    if (type.rfind("application/x-ndjson", 0) == 0 || type.rfind("application/jsonl", 0) == 0) {
        std::string_view lines = body;
        while (!lines.empty()) {
            std::string_view line = NextLine(lines);
            if (!line.empty() && !nlohmann::json::accept(line)) return "an exported line that is not JSON";
        }
    }
    // Whatever the request carried comes back escaped in a page.
    if (type.rfind("text/html", 0) == 0 && input.find("<zq") != std::string_view::npos &&
        body.find("<zq") != std::string::npos)
        return "a page echoes markup from the request unescaped";
    // A spreadsheet must never read a cell of outside text as a formula.
    if (type.rfind("text/csv", 0) == 0)
        for (std::string_view marker : {",=zq", ",+zq", ",-zq", ",@zq", "\n=zq", "\"=zq"})
            if (body.find(marker) != std::string::npos) return "an export holds a cell that reads as a formula";
    return "";
}

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// expanded again. `from` must not be empty: it would match at any position and the loop would not
// end.
std::string Replace(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Keeps the name=value pair and drops the attributes: "id=abc; Path=/" becomes "id=abc", ready to
// be sent back in a cookie header.
std::string FirstCookie(const HttpResponse& res) {
    for (const auto& [name, value] : res.headers)
        if (Lower(name) == "set-cookie") return value.substr(0, value.find(';'));
    return "";
}

// Depends on the page writing the value attribute right after the name, both in double quotes.
// Another order gives an empty string, which SignIn then notices for the form token.
std::string HiddenField(const std::string& page, std::string_view name) {
    const std::string mark = "name=\"" + std::string(name) + "\" value=\"";
    const auto at = page.find(mark);
    if (at == std::string::npos) return "";
    const auto from = at + mark.size();
    return page.substr(from, page.find('"', from) - from);
}

// The console with one operator signed in: an input reaches the pages behind
// the sign-in with "{S}" for the session cookie and "{T}" for its form token.
struct FuzzConsole {
    static constexpr std::string_view kPassword = "a long enough fuzz password";
    std::filesystem::path dir;
    std::unique_ptr<service::Storage> storage;
    std::unique_ptr<service::ConsoleStore> store;
    std::unique_ptr<service::LiveSettings> live;
    // The console context points at this map, so it is a member that lives as long as the routes
    // using it.
    std::map<std::string, std::string> pictures;
    service::ConsoleContext ctx;
    service::Router router;
    std::string cookie, csrf;

    FuzzConsole() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bv-fuzz-console.XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        storage = service::OpenSqliteStorage(dir / "service.sqlite");
        store = service::OpenSqliteConsoleStore(dir / "service.sqlite");
        if (!storage || !store) std::abort();
        // Built on the store, so the destructor releases it before the store. Seeding it from the
        // defaults gives the console settings to show and serve from the first input on.
        live = std::make_unique<service::LiveSettings>(*store, service::ServiceConfig::Defaults());
        if (!live->SeedFromFile()) std::abort();
        pictures = service::DrawPromoPictures();
        ctx.store = store.get();
        ctx.storage = storage.get();
        ctx.live = live.get();
        ctx.drawnPictures = &pictures;
        ctx.options.httpsBase = "https://console.test";
        // Locking the operator out would hide every page behind the sign-in.
        ctx.options.failuresPerOperator = 1 << 30;
        ctx.options.failuresPerPeer = 1 << 30;
        ctx.now = [] { return std::int64_t{1800000000}; };
        // A wait requested by the routes returns at once, so it costs no fuzzing time.
        ctx.pause = [](std::chrono::milliseconds) {};
        service::RegisterConsoleRoutes(router, ctx);
        const auto hash = service::HashPassword(kPassword);
        if (!hash || !store->PutOperator("ana", *hash)) std::abort();
        // Signing in is done with real requests through the router, so the routes and the operator
        // have to exist by now.
        SignIn();
    }
    ~FuzzConsole() {
        live.reset();
        store.reset();
        storage.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Goes through BuildRequest, so the harness's own requests take the same shape as fuzzed ones.
    // The arguments are pasted in unescaped: a line break in target or jar would start a new
    // header. When no route matches, the untouched default response is returned.
    HttpResponse Call(const std::string& method, const std::string& target, const std::string& body, const std::string& jar) {
        std::string text = method + " " + target + "\nx-fuzz-tls: 1\nhost: console.test\n";
        if (!jar.empty()) text += "cookie: " + jar + "\n";
        if (method == "POST") text += "content-type: application/x-www-form-urlencoded\n";
        const HttpRequest req = BuildRequest(text + "\n" + body);
        HttpResponse res;
        const service::HttpHandler* handler = nullptr;
        if (router.Find(req.method, req.path, &handler) == service::Router::Match::Found) (*handler)(req, res);
        return res;
    }

    void SignIn() {
        const HttpResponse form = Call("GET", "/console/sign-in", "", "");
        // The sign-in form's hidden token and its cookie are sent back together, as a browser
        // would. The password's spaces become plus signs because the body is form-encoded.
        const HttpResponse in = Call("POST", "/console/sign-in",
                                     "signin=" + HiddenField(form.body, "signin") + "&name=ana&password=" +
                                         Replace(std::string(kPassword), " ", "+"),
                                     FirstCookie(form));
        cookie = FirstCookie(in);
        csrf = HiddenField(Call("GET", "/console", "", cookie).body, "csrf");
        // Aborts on a failed sign-in; going on would leave later inputs with a useless cookie or
        // token, and the pages behind the sign-in would go untested without notice.
        if (cookie.empty() || csrf.size() != 64) std::abort();
    }

    // An input may have signed the operator out or ended the session.
    void KeepSignedIn() {
        // Cookie and form token are renewed together, so the two placeholders keep belonging to
        // the same session.
        if (Call("GET", "/console", "", cookie).status != 200) SignIn();
    }
};

}  // namespace

// The service is built on the first input and kept, so what one input stores is still there for
// the next, and an outcome can depend on the inputs before it.
std::string ServiceRequest(std::string_view input) {
    static FuzzService service;
    return Answer(service.router, BuildRequest(input), input);
}

std::string ConsoleRequest(std::string_view input) {
    static FuzzConsole console;
    // The placeholders are filled in before the text is parsed, so they work in the address, a
    // header or the body alike.
    const std::string text = Replace(Replace(std::string(input), "{S}", console.cookie), "{T}", console.csrf);
    std::string broken = Answer(console.router, BuildRequest(text), text);
    // Whatever was saved, the game is served settings it can read.
    if (broken.empty()) {
        const auto served = console.live->For("");
        // With exceptions turned off, unreadable text gives a discarded value, which the object
        // test below then rejects.
        const nlohmann::json remote = nlohmann::json::parse(served->remoteSettingsJson, nullptr, false);
        if (!remote.is_object()) return "the game is served remote settings that are not a JSON object";
        for (const remote_keys::Key& key : remote_keys::kKeys) {
            if (!remote.contains(key.name)) continue;
            const nlohmann::json& v = remote[std::string(key.name)];
            // An integer key must be a whole number within the key's own range, while a float key
            // also takes a whole number such as 3. Keys left out of the settings were skipped
            // above.
            const bool fits = key.kind == remote_keys::Kind::Bool    ? v.is_boolean()
                              : key.kind == remote_keys::Kind::Int   ? v.is_number_integer() &&
                                                                         v.get<std::int64_t>() >= key.min &&
                                                                         v.get<std::int64_t>() <= key.max
                              : key.kind == remote_keys::Kind::Float ? v.is_number()
                                                                     : v.is_string();
            if (!fits) return "the game is served " + std::string(key.name) + " = " + v.dump();
        }
        if (!service::VersionTextOk(served->updateVersion)) return "the game is served update version " + served->updateVersion;
    }
    // Runs after the answer has been judged, so its own requests cannot affect the verdict.
    console.KeepSignedIn();
    return broken;
}

// "content type line\nbody".
std::string ConsoleUpload(std::string_view input) {
    std::string_view rest = input;
    const std::string_view contentType = NextLine(rest);
    const std::string_view body = rest;
    // A body that cannot be split into parts is a proper refusal, so it ends the check without a
    // complaint.
    const auto parts = service::ParseMultipart(contentType, body);
    if (!parts) return "";
    for (const auto& [name, part] : *parts) {
        if (!part.data.empty() && body.find(part.data) == std::string_view::npos)
            return "a part's bytes are not in the body";
        std::string why;
        // The 2048 given here is the same bound that width and height are held to below. Picture
        // and reason exclude each other: a passed picture must leave `why` empty, a refused one
        // must fill it.
        const auto picture = service::CheckPicture(part.data, 2 << 20, 2048, why);
        if (picture) {
            if (!why.empty()) return "a passed picture with a reason";
            if (picture->type != "image/png" && picture->type != "image/jpeg") return "a picture of type " + picture->type;
            if (picture->width < 1 || picture->height < 1 || picture->width > 2048 || picture->height > 2048)
                return "a passed picture of " + std::to_string(picture->width) + "x" + std::to_string(picture->height);
        } else if (why.empty()) {
            return "a refused picture without a reason";
        }
    }
    return "";
}

// The text typed into the console's field of every remote key.
std::string RemoteValue(std::string_view input) {
    // The same text is tried on each key whatever its kind, so one input exercises the bool, int,
    // float and text rules together.
    for (const remote_keys::Key& key : remote_keys::kKeys) {
        std::string why;
        const auto value = service::ParseRemoteValue(key, input, why);
        if (!value) {
            if (why.empty()) return std::string(key.name) + ": refused without a reason";
            continue;
        }
        switch (key.kind) {
            case remote_keys::Kind::Bool:
                if (!value->is_boolean()) return std::string(key.name) + ": a bool key took " + value->dump();
                break;
            case remote_keys::Kind::Int:
                // The type is tested first because reading a string as a number would throw, and
                // reading 2.5 as an integer would quietly cut it to 2.
                if (!value->is_number_integer() || value->get<std::int64_t>() < key.min || value->get<std::int64_t>() > key.max)
                    return std::string(key.name) + ": an int key took " + value->dump();
                break;
            case remote_keys::Kind::Float:
                if (!value->is_number()) return std::string(key.name) + ": a float key took " + value->dump();
                break;
            case remote_keys::Kind::Text:
                if (!value->is_string()) return std::string(key.name) + ": a text key took " + value->dump();
                break;
        }
        // What the form shows back must be taken again as the same value.
        std::string again;
        const auto shown = service::ParseRemoteValue(key, service::RemoteValueText(*value), again);
        // The values are compared, not the texts, so the form may show a number in another
        // spelling than the one typed.
        if (!shown || *shown != *value) return std::string(key.name) + ": the shown value reads back otherwise";
    }
    return "";
}

std::string ProgressSnapshotText(std::string_view input) {
    std::string why;
    const auto parsed = snapshot::Parse(input, why);
    // Refusing the input is fine as long as a reason comes with it.
    if (!parsed) return why.empty() ? "a refusal without a reason" : "";
    // Parsing must hold each value to the same rule that CheckValue applies alone, otherwise the
    // two would disagree on what a snapshot may contain.
    for (const auto& [key, value] : parsed->values)
        if (auto bad = snapshot::CheckValue(key, value)) return "a passed snapshot holds " + key + ": " + *bad;
    const std::string text = snapshot::ToText(*parsed);
    std::string again;
    const auto back = snapshot::Parse(text, again);
    if (!back) return "its own text is refused: " + again;
    if (!(*back == *parsed)) return "its own text reads back otherwise";
    // A merge with itself changes nothing the player owns (the owned skins may
    // come back in their plain form: "1,4,06" is "1,4,6"), and merging again
    // changes nothing at all.
    const snapshot::Snapshot self = snapshot::Merge(*parsed, *parsed);
    for (const auto& [key, value] : parsed->values) {
        const auto it = self.values.find(key);
        if (it == self.values.end()) return "a merge with itself lost " + key;
        // The owned skins are compared as parsed lists, so a change of spelling passes; other
        // values must match exactly, type included.
        const bool same = key == "have_ball_skin" && std::holds_alternative<std::string>(value) &&
                                  std::holds_alternative<std::string>(it->second)
                              ? snapshot::ParseSkins(std::get<std::string>(value)) ==
                                    snapshot::ParseSkins(std::get<std::string>(it->second))
                              : value == it->second;
        if (!same) return "a merge with itself changed " + key;
    }
    // The loop above found each original key again, so equal sizes prove that no key was added.
    if (self.values.size() != parsed->values.size() || self.changedAt != parsed->changedAt)
        return "a merge with itself added keys or moved its moment";
    // Full equality can be asked for here because the first merge has already brought the skins
    // into their plain form.
    if (!(snapshot::Merge(self, self) == self)) return "merging a merge again changed it";
    // Stands for a player's progress arriving on an empty install. The loop below looks for the
    // keys alone, not for unchanged values.
    const snapshot::Snapshot merged = snapshot::Merge(snapshot::Snapshot{}, *parsed);
    for (const auto& [key, value] : parsed->values)
        if (!merged.values.count(key)) return "a merge with a fresh install lost " + key;
    std::string mergedWhy;
    // A merged snapshot has to survive being written and read again, so a merge must not produce a
    // value that the parser refuses.
    if (!snapshot::Parse(snapshot::ToText(merged), mergedWhy)) return "a merge is refused: " + mergedWhy;
    // The summary itself is not examined; the call is made so that a crash or an exception inside
    // it comes to light.
    snapshot::Summarise(*parsed);
    return "";
}

}  // namespace bv::fuzz
