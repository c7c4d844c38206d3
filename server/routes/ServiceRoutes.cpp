/*
 * Answers the game's calls (update check, feedback, promotion, pictures, remote settings,
 * analytics) and two admin pages for this machine. RegisterRoutes ties each path to a handler and
 * hands it one shared ServiceContext, which must outlive the router. A handler first passes its
 * gate (a rate limit on feedback and analytics, a loopback check on admin), then checks its input,
 * and only then reads the live configuration or goes to the storage. Field reports what is wrong
 * through `why`, and Refuse logs that reason and sends it back as HTML or JSON. The handlers keep
 * nothing between requests except the process-wide count in LargeBatchGate and the cursor of a
 * running export.
 */
#include "routes/ServiceRoutes.h"

#include <arpa/inet.h>
#include <openssl/evp.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <map>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "routes/Html.h"
#include "app/ServiceLog.h"

namespace bv::service {
namespace {

using Json = nlohmann::ordered_json;

// The lengths are compared with std::string::size, so they count bytes; one UTF-8 character can
// take up to four of them.
constexpr std::size_t kMaxIdLength = 128;
constexpr std::size_t kMaxDeviceLength = 64;
constexpr std::size_t kMaxVersionLength = 32;
constexpr std::size_t kMaxMessageLength = 4000;
constexpr std::size_t kMaxBatchEvents = 1000;
constexpr std::size_t kMaxEventNameLength = 128;
constexpr std::size_t kMaxEventTimeLength = 64;
constexpr std::size_t kMaxParamsBytes = 4096;
constexpr std::size_t kAdminRows = 200;
constexpr std::size_t kExportPageEvents = 2000;

// The replace handler puts U+FFFD in place of bytes that are not UTF-8. With the default handler
// dump would throw on them, and the request would end without its answer.
void SendJson(HttpResponse& res, int status, const Json& body) {
    res.status = status;
    res.SetContent(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json; charset=utf-8");
}

// The title is escaped here but the body goes in as it is, so callers must escape each outside
// value they put into it. The policy lets the inline style block work and the feedback form post
// back to this host; scripts, images and frames stay blocked.
void SendHtml(HttpResponse& res, int status, const std::string& title, const std::string& body) {
    res.status = status;
    res.SetHeader("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'");
    res.SetHeader("X-Content-Type-Options", "nosniff");
    res.SetContent("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                    "<title>" + EscapeHtml(title) + "</title>"
                    "<style>body{font-family:sans-serif;max-width:40em;margin:1em auto;padding:0 1em}"
                    "textarea{width:100%;height:8em}table{border-collapse:collapse}"
                    "td,th{border:1px solid #ccc;padding:.2em .4em;text-align:left;vertical-align:top}</style>"
                    "</head><body>\n" + body + "</body></html>\n",
                    "text/html; charset=utf-8");
}

// The value of a query or form field, or nothing when absent or too long.
// `why` says what was wrong, for the log and the refusal.
std::optional<std::string> Field(const HttpRequest& req, const char* name, std::size_t maxLength,
                                 bool required, std::string& why) {
    // An absent optional field comes back as an empty string, not as nothing. So an empty result
    // always means a refusal, and `why` is then filled in.
    if (!req.HasParam(name)) {
        if (required) why = std::string("missing '") + name + "'";
        return required ? std::nullopt : std::optional<std::string>("");
    }
    std::string value = req.Param(name).value_or("");
    if (value.size() > maxLength) {
        why = std::string("'") + name + "' longer than " + std::to_string(maxLength) + " characters";
        return std::nullopt;
    }
    if (required && value.empty()) {
        why = std::string("empty '") + name + "'";
        return std::nullopt;
    }
    if (!IsUtf8(value)) {
        why = std::string("'") + name + "' is not UTF-8 text";
        return std::nullopt;
    }
    return value;
}

// The reason may quote what the client sent, so the HTML form escapes it; in the JSON form the
// serialiser does the quoting.
void Refuse(HttpResponse& res, const HttpRequest& req, int status, const std::string& why, bool html) {
    LogWarning("HTTP", req.method + " " + req.path + " from " + req.peer + " refused: " + why);
    if (html) SendHtml(res, status, "Brick Volley", "<p>" + EscapeHtml(why) + "</p>\n");
    else SendJson(res, status, {{"error", why}});
}

// A write a stranger could repeat at will passes the peer's rate limit first;
// over it, 429 with the seconds to wait.
bool Admit(RateLimiter* limiter, const HttpRequest& req, HttpResponse& res, bool html) {
    // No limiter means no limit. On false the 429 has already been written, so the caller must
    // return without touching the response. Take gives at least 1 when it refuses, so Retry-After
    // is never 0.
    if (!limiter) return true;
    const int wait = limiter->Take(req.peer);
    if (wait == 0) return true;
    res.SetHeader("Retry-After", std::to_string(wait));
    Refuse(res, req, 429, "too many requests from this address; try again in " + std::to_string(wait) + " s", html);
    return false;
}

// The secret itself is never stored or logged, only its SHA-256.
std::string SecretHash(const std::string& secret) {
    // Each byte becomes two lower-case digits, high half first (0xa7 gives "a7"), so the 32 bytes
    // of SHA-256 make 64 characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(secret.data(), secret.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0xf];
    }
    return out;
}

// The whole text must be the number: from_chars stops at the first odd character, and the check of
// `end` then refuses "5x". Leading spaces, a '+' and empty text fail as well, and so does a value
// too large for int.
std::optional<int> ParseInt(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "1.4.2" becomes "142". Only the dots go; other characters stay, and the result is text, not a
// number.
std::string VersionCode(std::string_view version) {
    std::string code;
    for (char c : version)
        if (c != '.') code += c;
    return code;
}

// ---- update check ----

void HandleInfo(const ServiceContext& ctx, const HttpRequest& req, HttpResponse& res) {
    std::string why;
    const auto id = Field(req, "id", kMaxIdLength, true, why);
    if (!id) return Refuse(res, req, 400, why, false);
    // Current is asked once, so all fields of one answer come from the same configuration even if
    // it is replaced meanwhile. `c` refers into what `live` points to, so `live` must stay in
    // scope as long as `c` is used.
    const auto live = ctx.Current();
    const ServiceConfig& c = *live;
    if (*id != c.packageId) {
        LogWarning("HTTP", "update check for an unknown package '" + *id + "'");
        return SendJson(res, 404, {{"c", "404"}, {"m", "unknown package"}});
    }
    Json d;
    // Every field of the record is a string except the change notes.
    d["id"] = "1";
    d["name"] = "Brick Volley";
    d["detail"] = "";
    d["logo"] = "";
    d["remark"] = "";
    d["pkg"] = c.packageId;
    d["platform"] = "android";
    for (const char* key : {"admin_color", "admin_url", "admin_name", "admin_logo", "text_ad_title", "text_ad_url",
                            "com_msg", "com_msg_id", "share_text", "share_url"})
        d[key] = "";
    d["upd_url"] = c.updateUrl;
    d["upd_logs"] = c.updateNotes;
    d["upd_ver"] = c.updateVersion;
    d["upd_code"] = VersionCode(c.updateVersion);
    d["min_ver"] = "";
    d["min_code"] = "";
    d["create_time"] = "";
    d["update_time"] = "";
    d["more_text"] = "";
    d["more_text_url"] = "";
    d["state"] = "1";
    // A braced list in which each entry is a pair starting with a string becomes a JSON object,
    // not an array: {"c":"0","m":"ok","d":{...}}. The code in "c" is a string, like the fields of
    // the record.
    SendJson(res, 200, {{"c", "0"}, {"m", "ok"}, {"d", d}});
}

// ---- feedback ----

std::string FeedbackForm(const std::string& id, const std::string& dev, const std::string& ver,
                         const std::string& star, const std::string& notice) {
    // The hidden inputs carry the visit's fields over to the POST, where ReadFeedbackFields reads
    // and checks them again. An empty notice leaves its paragraph out. The form's action must stay
    // the path that RegisterRoutes binds to HandleFeedbackPost.
    std::string body = "<h1>Brick Volley feedback</h1>\n";
    if (!notice.empty()) body += "<p><strong>" + EscapeHtml(notice) + "</strong></p>\n";
    body += "<form method=\"post\" action=\"/index.php/fb\">\n";
    // Only the first entry names std::pair; the element type deduced from it serves the other
    // three. The pointers avoid copying the strings.
    for (const auto& [name, value] : {std::pair{"id", &id}, {"dev", &dev}, {"ver", &ver}, {"star", &star}})
        body += std::string("<input type=\"hidden\" name=\"") + name + "\" value=\"" + EscapeHtml(*value) + "\">\n";
    body += "<p><label for=\"message\">Tell us what you like, what bothers you, or what you would add:</label></p>\n"
            "<textarea id=\"message\" name=\"message\" maxlength=\"4000\" required></textarea>\n"
            "<p><button type=\"submit\">Send</button></p>\n</form>\n";
    return body;
}

// Each field is read only if the one before it passed, so `why` keeps the first problem and the
// single test of `star` covers all four. `starText` is the star as text, for putting back into the
// form.
std::optional<FeedbackEntry> ReadFeedbackFields(const HttpRequest& req, std::string& why, std::string& starText) {
    FeedbackEntry e;
    const auto id = Field(req, "id", kMaxIdLength, true, why);
    const auto dev = id ? Field(req, "dev", kMaxDeviceLength, false, why) : std::nullopt;
    const auto ver = dev ? Field(req, "ver", kMaxVersionLength, false, why) : std::nullopt;
    const auto star = ver ? Field(req, "star", 8, false, why) : std::nullopt;
    if (!star) return std::nullopt;
    e.packageId = *id;
    e.deviceId = *dev;
    e.version = *ver;
    starText = *star;
    // A bad star does not cost the visitor the feedback. "-1" and "5" are kept, while "7" or "abc"
    // is logged and dropped, both from the entry and from the text the form would send back.
    if (!star->empty()) {
        e.star = ParseInt(*star);
        if (!e.star || *e.star < -1 || *e.star > 5) {
            LogWarning("HTTP", "feedback with a star value that is not -1 to 5; stored without it");
            e.star.reset();
            starText.clear();
        }
    }
    return e;
}

// Opening the form writes a row of kind "visit", which is why this GET passes the rate limit too.
// A storage failure here is only logged: the visitor still gets the form.
void HandleFeedbackPage(const ServiceContext& ctx, const HttpRequest& req, HttpResponse& res) {
    if (!Admit(ctx.feedbackLimit.get(), req, res, true)) return;
    std::string why, star;
    auto e = ReadFeedbackFields(req, why, star);
    if (!e) return Refuse(res, req, 400, why, true);
    e->kind = "visit";
    if (!ctx.storage->AddFeedback(*e)) LogError("HTTP", "a feedback visit could not be stored");
    SendHtml(res, 200, "Brick Volley feedback", FeedbackForm(e->packageId, e->deviceId, e->version, star, ""));
}

// The form's fields are checked before the message, because a bad message is answered with the
// form again and that needs their values. Bad fields end in a plain refusal instead, since there
// is nothing valid to fill the form with.
void HandleFeedbackPost(const ServiceContext& ctx, const HttpRequest& req, HttpResponse& res) {
    if (!Admit(ctx.feedbackLimit.get(), req, res, true)) return;
    std::string why, star;
    auto e = ReadFeedbackFields(req, why, star);
    if (!e) return Refuse(res, req, 400, why, true);
    const auto message = Field(req, "message", kMaxMessageLength, true, why);
    if (!message) {
        // This path answers with the form and so does not go through Refuse; the log line is
        // written here instead. It covers a message that is absent, empty, too long or not UTF-8.
        LogWarning("HTTP", "feedback form refused: " + why);
        return SendHtml(res, 400, "Brick Volley feedback",
                        FeedbackForm(e->packageId, e->deviceId, e->version, star,
                                     "Please write a message of at most 4000 characters."));
    }
    e->kind = "message";
    e->message = *message;
    // Unlike a visit, a message that was not stored must not be thanked for: the visitor gets 503
    // and the form again.
    if (!ctx.storage->AddFeedback(*e)) {
        return SendHtml(res, 503, "Brick Volley feedback",
                        FeedbackForm(e->packageId, e->deviceId, e->version, star,
                                     "Your message could not be saved just now. Please try again in a moment."));
    }
    SendHtml(res, 200, "Brick Volley feedback", "<h1>Thank you!</h1>\n<p>Your message has reached us.</p>\n");
}

// ---- cross-promotion ----

Json PromoEntry(const PromoItem& item, const std::string& base, bool full) {
    // The picture "banner" becomes base + "/pictures/banner.png", so the base must not end in a
    // slash. An item without a picture gets an empty URL rather than a path with no name. `full`
    // selects the longer record used in "more_app", whose keys differ from the short one's even
    // for the same values.
    const std::string picture = item.picture.empty() ? "" : base + "/pictures/" + item.picture + ".png";
    if (!full) return {{"url", item.url}, {"image", picture}};
    return {{"appUrl", item.url}, {"title", item.title}, {"description", item.description},
            {"thumbnailUrl", picture}, {"star", item.star}};
}

void HandlePromotion(const ServiceContext& ctx, const std::string& ownBase, const HttpRequest& req,
                     HttpResponse& res) {
    std::string why;
    const auto appId = Field(req, "appId", kMaxIdLength, true, why);
    if (!appId) return Refuse(res, req, 400, why, false);
    const auto live = ctx.Current();
    const ServiceConfig& c = *live;
    // A configured picture base wins; otherwise pictures are fetched from this service, under the
    // base RegisterRoutes chose for the request. Both choices are strings that live through the
    // call, so a reference is enough.
    const std::string& base = c.pictureBase.empty() ? ownBase : c.pictureBase;
    Json smart = Json::object();
    // "big_ad" is left out when none is configured, while "small_ad" and "more_app" are always
    // arrays, possibly empty.
    if (c.hasBigAd) smart["big_ad"] = PromoEntry(c.bigAd, base, false);
    smart["small_ad"] = Json::array();
    for (const auto& item : c.smallAds) smart["small_ad"].push_back(PromoEntry(item, base, false));
    Json more = Json::array();
    for (const auto& item : c.moreApps) more.push_back(PromoEntry(item, base, true));
    SendJson(res, 200,
             {{"number_level_passed_to_rate", {{"rate_condition", std::to_string(c.rateCondition)}}},
              {"smart_more_app", smart},
              {"more_app", more}});
}

void HandlePicture(const ServiceContext& ctx, const HttpRequest& req, HttpResponse& res) {
    // Names are lower-case letters, digits and '-': nothing else is looked up.
    const std::string_view file = std::string_view(req.path).substr(std::string_view("/pictures/").size());
    // The name is 1 to 64 characters plus the 4 of ".png", hence 5 to 68. The test for more than 4
    // must come first: on a shorter text size() - 4 would wrap round and substr would throw. For
    // "banner.png" the lookup name is "banner".
    const bool named = file.size() > 4 && file.size() <= 68 && file.substr(file.size() - 4) == ".png" &&
                       std::all_of(file.begin(), file.end() - 4, [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
                       });
    const std::string name = named ? std::string(file.substr(0, file.size() - 4)) : std::string();
    // A picture in ctx.pictures wins over an uploaded one of the same name. A badly formed name
    // reaches neither lookup and falls through to the 404.
    auto it = named ? ctx.pictures.find(name) : ctx.pictures.end();
    if (it != ctx.pictures.end()) {
        res.SetHeader("Cache-Control", "max-age=3600");
        return res.SetContent(it->second, "image/png");
    }
    // An uploaded picture's name is its content's hash: it never changes.
    if (named && ctx.uploadedPicture)
        if (auto picture = ctx.uploadedPicture(name)) {
            res.SetHeader("Cache-Control", "max-age=86400");
            res.SetHeader("X-Content-Type-Options", "nosniff");
            return res.SetContent(std::move(picture->second), picture->first);
        }
    Refuse(res, req, 404, "no such picture", false);
}

// ---- remote settings ----

void HandleRemoteSettings(const ServiceContext& ctx, const HttpRequest& req, HttpResponse& res) {
    // The install id picks the rollout group; anything but a plain id counts as none.
    std::string install = req.Param("install").value_or("");
    // An id that is too long or has any other character, even an upper-case letter, is not
    // refused: the client gets the settings Current gives for no id.
    if (install.size() > 64 || install.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz") != std::string::npos)
        install.clear();
    // The answer can differ from install to install, so no cache may keep it and hand it to
    // another.
    res.SetHeader("Cache-Control", "no-store");
    res.SetContent(ctx.Current(install)->remoteSettingsJson, "application/json; charset=utf-8");
}

// ---- analytics ----

// Names and times are plain one-line text; a NUL would not even fit a PostgreSQL text column.
bool PlainText(const Json& value, std::size_t maxLength) {
    if (!value.is_string()) return false;
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() > maxLength) return false;
    // The byte is unsigned on purpose: where char is signed, the bytes of a non-ASCII character
    // would be negative, fall below 0x20 and be refused as control characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

// A time that starts like "YYYY-MM-DD HH:MM:SS" must be a real one: the
// rollups read it as a timestamp, and a 13th month would fail the whole batch
// for ever. Times of any other shape are kept as text.
bool RealTimeIfShaped(const std::string& t) {
    // A '0' in the mask stands for any digit; other characters must match exactly. True therefore
    // means either "a real time" or "not of this shape", and "yesterday" passes. Text after the
    // first 19 characters is not looked at.
    static constexpr std::string_view kShape = "0000-00-00 00:00:00";
    if (t.size() < kShape.size()) return true;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = t[i] >= '0' && t[i] <= '9';
        if (kShape[i] == '0' ? !digit : t[i] != kShape[i]) return true;
    }
    // stoi cannot throw here, as the loop has shown that these places hold only digits.
    auto number = [&](std::size_t at, std::size_t length) { return std::stoi(t.substr(at, length)); };
    const std::chrono::year_month_day date{std::chrono::year(number(0, 4)),
                                           std::chrono::month(static_cast<unsigned>(number(5, 2))),
                                           std::chrono::day(static_cast<unsigned>(number(8, 2)))};
    // ok() knows the length of each month and leap years, so a 30th of February is refused. Year 0
    // needs its own test: std::chrono accepts it, but PostgreSQL has no year zero.
    return number(0, 4) >= 1 && date.ok() && number(11, 2) < 24 && number(14, 2) < 60 && number(17, 2) < 60;
}

bool StreamIdOk(std::string_view stream) {
    if (stream.size() < 8 || stream.size() > 64) return false;
    for (char c : stream)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

// JSON nested deeper than a batch can be ("[[[[..." of a few MB) would cost the
// parser hundreds of MB; such a body is refused before it is parsed.
constexpr int kMaxJsonDepth = 32;
// Counts open brackets in one pass with no memory of its own. With maxDepth 2, "[[1]]" passes and
// "[[[" fails at the third bracket. Closing brackets are not matched to their kind, and broken
// text may pass: finding that is left to the parser.
bool NestingWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Steps over the escaped character, so that \" does not end the string. Without this,
            // brackets in the rest of the text would be counted wrongly.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Together with '-' and '_' these are the characters of URL-safe base64. An empty secret fails
// here, so ReadBatch calls this only when one was sent.
bool SecretOk(std::string_view secret) {
    if (secret.size() < 32 || secret.size() > 128) return false;
    for (char c : secret)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_'))
            return false;
    return true;
}

// What a batch says, from either form: a JSON body (what the game sends) or
// the form fields older games send.
struct BatchInput {
    std::string stream;
    std::string package;
    std::string secret;
    // Once ReadBatch has returned a batch this is an array, though its entries are still
    // unchecked.
    Json events;
};

// The two forms differ only in how the four values are taken out; the checks after the branches
// hold for both. In the returns below, the comma operator sets `why` first and then yields
// nullopt.
std::optional<BatchInput> ReadBatch(const HttpRequest& req, std::string& why) {
    BatchInput in;
    const std::string type = req.Header("content-type").value_or("");
    // Tests the start only, so "application/json; charset=utf-8" counts too. Any other type, or
    // none, is read as form fields.
    if (type.rfind("application/json", 0) == 0) {
        if (!NestingWithin(req.body, kMaxJsonDepth))
            return why = "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels", std::nullopt;
        // With exceptions switched off, broken JSON gives a discarded value, which must be tested
        // for before anything is read from it.
        Json doc = Json::parse(req.body, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) return why = "the body is not a JSON object", std::nullopt;
        // Returns false only with `why` set. An absent optional field returns true and leaves
        // `out` empty, the same result Field gives for the older form.
        auto text = [&](const char* name, std::size_t maxLength, bool required, std::string& out) {
            if (!doc.contains(name)) {
                if (required) why = std::string("missing '") + name + "'";
                return !required;
            }
            if (!doc[name].is_string() || doc[name].get_ref<const std::string&>().size() > maxLength)
                return why = std::string("'") + name + "' is not text of at most " + std::to_string(maxLength) +
                             " characters",
                       false;
            out = doc[name].get<std::string>();
            return true;
        };
        if (!text("stream", 64, true, in.stream) || !text("package", kMaxIdLength, false, in.package) ||
            !text("secret", 128, false, in.secret))
            return std::nullopt;
        if (!doc.contains("events")) return why = "missing 'events'", std::nullopt;
        // Moved, not copied: the events are nearly the whole document, and a copy would hold them
        // in memory twice.
        in.events = std::move(doc["events"]);
    } else {
        const auto stream = Field(req, "stream", 64, true, why);
        if (!stream) return std::nullopt;
        const auto package = Field(req, "package", kMaxIdLength, false, why);
        if (!package) return std::nullopt;
        const auto secret = Field(req, "secret", 128, false, why);
        if (!secret) return std::nullopt;
        // Field is not used for the events, as its length limits are meant for short values. Their
        // number is checked later, in HandleAnalyticsBatch.
        if (!req.HasParam("events")) return why = "missing 'events'", std::nullopt;
        in.stream = *stream;
        in.package = *package;
        in.secret = *secret;
        const std::string events = req.Param("events").value_or("");
        if (!NestingWithin(events, kMaxJsonDepth))
            return why = "'events' nested deeper than " + std::to_string(kMaxJsonDepth) + " levels", std::nullopt;
        in.events = Json::parse(events, nullptr, false);
    }
    if (!StreamIdOk(in.stream)) return why = "'stream' must be 8 to 64 digits or lower-case letters", std::nullopt;
    if (!in.secret.empty() && !SecretOk(in.secret))
        return why = "'secret' must be 32 to 128 letters, digits, '-' or '_'", std::nullopt;
    if (in.events.is_discarded() || !in.events.is_array()) return why = "'events' is not a JSON array", std::nullopt;
    return in;
}

// Decoding a large batch costs about three times its size; two of them at a
// time keep a burst of maximal batches within the process's memory goal
// (game batches are far smaller and never wait here).
class LargeBatchGate {
public:
    static constexpr std::size_t kLargeBytes = 1u << 20;
    // The constructor waits for one of two slots and the destructor gives it back, so each way out
    // of the handler, an exception included, frees it. Batches under 1 MiB touch neither the lock
    // nor the count.
    explicit LargeBatchGate(std::size_t bytes) : large_(bytes >= kLargeBytes) {
        if (!large_) return;
        std::unique_lock lock(Mutex());
        // The condition is tested again after each wake-up, under the lock, so a spurious wake-up
        // or a slot already taken by another thread just means more waiting.
        Freed().wait(lock, [] { return Running() < 2; });
        ++Running();
    }
    ~LargeBatchGate() {
        if (!large_) return;
        {
            std::lock_guard lock(Mutex());
            --Running();
        }
        // Notified after the inner block has released the mutex, so the woken thread does not run
        // straight into a held lock. One freed slot can serve only one waiter.
        Freed().notify_one();
    }
    // A copy would give back a slot it never took.
    LargeBatchGate(const LargeBatchGate&) = delete;
    LargeBatchGate& operator=(const LargeBatchGate&) = delete;

private:
    // The three statics are shared by all gates in the process, and C++ makes their first
    // initialisation thread-safe. Running may be touched only while Mutex is held.
    static std::mutex& Mutex() {
        static std::mutex m;
        return m;
    }
    static std::condition_variable& Freed() {
        static std::condition_variable c;
        return c;
    }
    static int& Running() {
        static int n = 0;
        return n;
    }
    bool large_;
};

void HandleAnalyticsBatch(const ServiceContext& ctx, const HttpRequest& req, HttpResponse& res) {
    if (!Admit(ctx.analyticsLimit.get(), req, res, false)) return;
    // Declared before `input` so that it is destroyed after it: the parsed batch is freed before
    // the next large one may start. The slot is held through the storage call as well.
    const LargeBatchGate gate(req.body.size());
    std::string why;
    auto input = ReadBatch(req, why);
    if (!input) return Refuse(res, req, 400, why, false);
    Json& events = input->events;
    const std::string* stream = &input->stream;
    const std::string* package = &input->package;
    // Checked before ClaimStream, so an oversized batch cannot bind a stream to its secret.
    if (events.size() > kMaxBatchEvents)
        return Refuse(res, req, 413, "more than " + std::to_string(kMaxBatchEvents) + " events in one batch", false);

    // The stream belongs to the install that made its secret. A stream that
    // never sent one (a game from before secrets) stays open as it always was.
    switch (ctx.storage->ClaimStream(*stream, input->secret.empty() ? std::string() : SecretHash(input->secret))) {
        case StreamClaim::Bound:
            LogInfo("HTTP", "analytics stream " + *stream + " is now bound to its install's secret");
            break;
        case StreamClaim::Matches:
        case StreamClaim::Open:
            break;
        case StreamClaim::Mismatch:
            return Refuse(res, req, 403, "stream " + *stream + " belongs to another install (its secret does not match)",
                          false);
        case StreamClaim::Unavailable:
            return Refuse(res, req, 503, "storage unavailable; send the batch again later", false);
    }

    // A malformed entry is dropped alone (and counted): refusing the batch for
    // it would make the game resend the same batch for ever.
    std::vector<AnalyticsEvent> batch;
    int rejected = 0;
    for (const auto& e : events) {
        // The order matters: on a const object, operator[] with a missing key is undefined, so
        // contains must come first each time. A seq such as 1.0 is not an integer and is dropped;
        // one above the signed 64-bit range turns negative in the conversion and fails the test
        // for >= 0.
        const bool shaped = e.is_object() && e.contains("seq") && e["seq"].is_number_integer() &&
                            e["seq"].get<std::int64_t>() >= 0 && e.contains("event") &&
                            PlainText(e["event"], kMaxEventNameLength) &&
                            !e["event"].get_ref<const std::string&>().empty() &&
                            (!e.contains("t") || (PlainText(e["t"], kMaxEventTimeLength) &&
                                                  RealTimeIfShaped(e["t"].get_ref<const std::string&>()))) &&
                            (!e.contains("params") || e["params"].is_object());
        // The limit applies to the compact text made here, so spaces in what the client sent do
        // not count. An event without params is stored with "{}".
        std::string params = shaped && e.contains("params") ? e["params"].dump() : "{}";
        if (!shaped || params.size() > kMaxParamsBytes) {
            ++rejected;
            continue;
        }
        AnalyticsEvent a;
        a.stream = *stream;
        a.seq = e["seq"].get<std::int64_t>();
        a.packageId = *package;
        a.name = e["event"].get<std::string>();
        a.time = e.contains("t") ? e["t"].get<std::string>() : "";
        a.paramsJson = std::move(params);
        batch.push_back(std::move(a));
    }
    if (rejected > 0)
        LogWarning("HTTP", "analytics batch from stream " + *stream + ": " + std::to_string(rejected) +
                               " malformed events dropped");
    events = Json();  // the parsed copy goes before the storage holds its own
    // Reached even if all entries were dropped, with an empty batch, so the client still gets a
    // 200 with the counts and need not send it again.
    const auto result = ctx.storage->AddAnalytics(batch);
    if (!result) return Refuse(res, req, 503, "storage unavailable; send the batch again later", false);
    SendJson(res, 200, {{"accepted", result->accepted}, {"duplicates", result->duplicates}, {"rejected", rejected}});
}

// ---- admin ----

bool AdminAllowed(const HttpRequest& req, HttpResponse& res) {
    // On false the 403 is already written, and the caller only has to return. An empty peer is no
    // address, so it is refused like a remote one.
    if (IsLoopbackPeer(req.peer)) return true;
    LogWarning("HTTP", req.path + " refused to " + (req.peer.empty() ? "an unknown peer" : req.peer) +
                           ": admin pages answer loopback peers only");
    res.status = 403;
    res.SetContent("admin pages answer on this machine only\n", "text/plain; charset=utf-8");
    return false;
}

}  // namespace

bool IsLoopbackPeer(std::string_view address) {
    std::string text(address);
    if (text.rfind("::ffff:", 0) == 0) text.erase(0, 7);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

void HandleAdminPage(const ServiceContext& ctx, const HttpRequest& req, HttpResponse& res) {
    if (!AdminAllowed(req, res)) return;
    // A negative count means that the database did not answer. The page is still sent with status
    // 200 and says so, since it is where an operator would look.
    const std::int64_t count = ctx.storage->CountAnalytics();
    std::string body = "<h1>Brick Volley service</h1>\n<p>Storage: " + EscapeHtml(ctx.storage->Kind()) + ". ";
    body += count >= 0 ? "Analytics events stored: " + std::to_string(count) + ".</p>\n"
                       : "<strong>The database cannot be reached just now</strong>: the counts and the feedback below "
                         "are missing until it is back.</p>\n";
    const auto entries = ctx.storage->ListFeedback(kAdminRows);
    body += "<h2>Feedback (newest " + std::to_string(entries.size()) + ")</h2>\n";
    body += "<table><tr><th>#</th><th>received (UTC)</th><th>kind</th><th>package</th><th>device</th>"
            "<th>version</th><th>star</th><th>message</th></tr>\n";
    for (const auto& e : entries) {
        // The text columns can hold what a client sent, so each is escaped. An entry without a
        // star gets an empty cell, which keeps it apart from a star of 0.
        body += "<tr><td>" + std::to_string(e.id) + "</td><td>" + EscapeHtml(e.receivedAt) + "</td><td>" +
                EscapeHtml(e.kind) + "</td><td>" + EscapeHtml(e.packageId) + "</td><td>" + EscapeHtml(e.deviceId) +
                "</td><td>" + EscapeHtml(e.version) + "</td><td>" + (e.star ? std::to_string(*e.star) : "") +
                "</td><td>" + EscapeHtml(e.message) + "</td></tr>\n";
    }
    body += "</table>\n";
    SendHtml(res, 200, "Brick Volley service", body);
}

void HandleAdminAnalytics(const ServiceContext& ctx, const HttpRequest& req, HttpResponse& res) {
    if (!AdminAllowed(req, res)) return;
    // Page by page through the table, one chunk each: memory stays at one page
    // however many events are stored. A storage failure part-way cuts the
    // answer short (no final chunk), so a reader never takes it for the whole.
    struct Cursor {
        std::string stream;
        // Starts below 0, the lowest seq HandleAnalyticsBatch lets in, so a first event numbered 0
        // is not skipped.
        std::int64_t seq = -1;
    };
    // Shared with the callback, which needs the position from one page to the next and may run
    // after this function has returned. For the same reason it captures the storage pointer by
    // value and no reference to a local.
    auto cursor = std::make_shared<Cursor>();
    Storage* storage = ctx.storage;
    res.SetStream([storage, cursor](std::string& chunk) {
        auto page = storage->ListAnalyticsPage(cursor->stream, cursor->seq, kExportPageEvents);
        if (!page) throw std::runtime_error("the storage failed during an analytics export");
        for (const auto& e : *page) {
            // The stored params are text; parsing them again puts them into the line as a nested
            // object instead of a quoted string.
            Json line = {{"stream", e.stream}, {"seq", e.seq}, {"package", e.packageId},
                         {"event", e.name},    {"t", e.time},  {"params", Json::parse(e.paramsJson, nullptr, false)}};
            chunk += line.dump(-1, ' ', false, Json::error_handler_t::replace);
            chunk += '\n';
        }
        // back() on an empty page would be undefined. The last row's stream and seq together mark
        // where the next page goes on.
        if (!page->empty()) {
            cursor->stream = page->back().stream;
            cursor->seq = page->back().seq;
        }
        // A full page means there may be more. 4100 events go out as 2000, 2000 and 100, and the
        // short page ends the stream; with exactly 4000, a third, empty page does.
        return page->size() == kExportPageEvents;
    }, "application/x-ndjson; charset=utf-8");
}

// The lambdas keep a plain pointer to `ctx`, so the context must stay in place for as long as the
// router can take requests.
void RegisterRoutes(Router& router, const ServiceContext& ctx) {
    const ServiceContext* c = &ctx;
    router.Get("/index.php/info", [c](const HttpRequest& req, HttpResponse& res) { HandleInfo(*c, req, res); });
    router.Get("/index.php/fb", [c](const HttpRequest& req, HttpResponse& res) { HandleFeedbackPage(*c, req, res); });
    router.Post("/index.php/fb", [c](const HttpRequest& req, HttpResponse& res) { HandleFeedbackPost(*c, req, res); });
    router.Post("/product/index.php/Global_advertise/get_android_ad", [c](const HttpRequest& req, HttpResponse& res) {
        // Picture links follow the scheme of the request, so a client that came over TLS is not
        // sent to plain HTTP for them unless a picture base is configured.
        HandlePromotion(*c, req.tls ? c->httpsBase : c->httpBase, req, res);
    });
    router.GetPrefix("/pictures/", [c](const HttpRequest& req, HttpResponse& res) { HandlePicture(*c, req, res); });
    router.Get("/remote-settings", [c](const HttpRequest& req, HttpResponse& res) { HandleRemoteSettings(*c, req, res); });
    router.Post("/analytics/batch", [c](const HttpRequest& req, HttpResponse& res) { HandleAnalyticsBatch(*c, req, res); });
    router.Get("/admin", [c](const HttpRequest& req, HttpResponse& res) { HandleAdminPage(*c, req, res); });
    router.Get("/admin/analytics.jsonl", [c](const HttpRequest& req, HttpResponse& res) { HandleAdminAnalytics(*c, req, res); });
}

}  // namespace bv::service
