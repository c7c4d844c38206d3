/*
 * Keeps a set of remote key/value settings, fills it from a cache file and then from a web address
 * or local file, and serves typed lookups with fallbacks. Start loads the cache, then calls Fetch;
 * what arrives goes through ApplyAnswer, which parses it, drops or repairs misfit declared keys,
 * installs the result, writes the cache and raises onUpdate. Keys should be declared before Start
 * so that the cached values are checked before subscribers hear of them. The session state sits in
 * one Impl that Stop resets, except for the declared keys.
 */
#include "platform/services/RemoteConfig.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <unistd.h>

#include "platform/engine/FileRead.h"
#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"
#include "platform/net/WebClient.h"
#include "platform/services/Settings.h"

namespace bv {
namespace {

constexpr std::string_view kTag = "REMOTE";
using Json = nlohmann::json;

// Flat key/value answers never nest deeply; refusing deep ones up front keeps the
// recursive parts of the JSON library (dump, compare) far from the stack's end.
constexpr int kMaxNesting = 64;
// The cache only ever holds an answer that passed the body cap; this bounds a
// damaged file.
constexpr std::uintmax_t kMaxCacheBytes = 16u << 20;

// Scans the raw text once, without recursion, counting open brackets outside strings. With a limit
// of 64 the 65th open bracket is refused, while {"a":"[["} peaks at 1 because the brackets inside
// the quotes are skipped.
bool NestingWithin(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            // A backslash shields exactly one character. In "a\\" the second backslash uses up the
            // escape, so the quote after it closes the string; in "a\"" the first inner quote does
            // not.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '{' || c == '[') {
            if (++depth > limit) return false;
        } else if (c == '}' || c == ']') {
            // Stray closing brackets can take the depth below zero. That does no harm, as the
            // parser stops at the first stray bracket and the text is refused there.
            --depth;
        }
    }
    return true;
}

// The parsed object, or a reason in `why`.
std::optional<Json> ParseObject(std::string_view text, std::string& why) {
    if (!NestingWithin(text, kMaxNesting)) {
        why = "nested deeper than " + std::to_string(kMaxNesting) + " levels";
        return std::nullopt;
    }
    // With exceptions off, bad JSON yields a discarded value, which is turned into a reason below.
    Json doc = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) {
        why = text.empty() ? "empty answer" : "not valid JSON";
        return std::nullopt;
    }
    if (!doc.is_object()) {
        why = std::string("a JSON ") + doc.type_name() + ", not an object";
        return std::nullopt;
    }
    return doc;
}

// Loads a whole file into `text`. The size is tested before reading, so a file over the cap is not
// pulled into memory. On failure `why` holds a phrase that callers place after the file name, such
// as "cannot be opened".
bool ReadFile(const std::filesystem::path& file, std::uintmax_t cap, std::string& text, std::string& why) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) {
        why = "cannot be read (" + ec.message() + ")";
        return false;
    }
    if (size > cap) {
        why = "is " + std::to_string(size) + " bytes, over the cap of " + std::to_string(cap);
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = "cannot be opened";
        return false;
    }
    std::ostringstream buffer;
    // An empty file inserts nothing and sets the fail bit on `buffer`, not on `in`. The result is
    // then an empty text and true, and ParseObject reports "empty answer".
    buffer << in.rdbuf();
    text = std::move(buffer).str();
    if (in.bad()) {
        why = "read failed";
        return false;
    }
    return true;
}

// Writes `text` beside `file` and renames it over, so a crash leaves either the
// old cache or the new one, never half of one.
bool WriteAtomically(const std::filesystem::path& file, const std::string& text, std::string& why) {
    // The temporary file sits in the same folder as the target, because a rename replaces
    // atomically only within one file system.
    std::filesystem::path temp = file;
    temp += ".tmp";
    std::string refused;
    std::FILE* out = OpenRegularFileForWrite(temp, /*append=*/false, refused);
    if (!out) {
        why = "cannot create " + refused;
        return false;
    }
    // Each step calls first and combines with `ok` afterwards, so the file is closed even when an
    // earlier step failed. The fsync comes before the rename; otherwise a power loss could leave
    // the new name on data that never reached the disk.
    bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    ok = std::fflush(out) == 0 && ok;
    ok = ::fsync(fileno(out)) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    std::error_code ec;
    if (ok) std::filesystem::rename(temp, file, ec);
    if (!ok || ec) {
        // The reason is built before the clean-up, since remove() overwrites `ec`.
        why = ok ? "cannot replace " + file.string() + " (" + ec.message() + ")" : "cannot write " + temp.string();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

bool Fits(const Json& v, const RemoteKey& key) {
    switch (key.type) {
        case RemoteType::Bool: return v.is_boolean();
        case RemoteType::Text: return v.is_string();
        case RemoteType::Float: {
            if (!v.is_number()) return false;
            const double d = v.get<double>();
            // A double can be finite and still too large for a float: 1e39 is over the float
            // maximum of about 3.4e38 and is refused.
            return std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max();
        }
        case RemoteType::Int: {
            if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(key.max);
            if (v.is_number_integer()) {
                const auto n = v.get<std::int64_t>();
                return n >= key.min && n <= key.max;
            }
            if (!v.is_number_float()) return false;
            const double d = v.get<double>();
            // A number written with a fraction or exponent may still be whole. With a range of 0
            // to 100, 30.0 passes, 30.5 differs from its truncation 30, and 130.0 is over the
            // maximum.
            return std::isfinite(d) && d == std::trunc(d) && d >= key.min && d <= key.max;
        }
    }
    return false;
}

const char* Wanted(const RemoteKey& key) {
    switch (key.type) {
        case RemoteType::Bool: return "true or false";
        case RemoteType::Int: return "a whole number in its range";
        case RemoteType::Float: return "a number";
        case RemoteType::Text: return "a text";
    }
    return "?";
}

// Refuses the declared keys of `doc` whose value does not fit: each keeps the
// good value of `previous`, or leaves the answer.
void Accept(Json& doc, const Json& previous, const std::vector<RemoteKey>& keys, std::string_view source) {
    for (const RemoteKey& key : keys) {
        auto it = doc.find(key.name);
        // A key the answer leaves out is not filled in from `previous`. If 30 is held for an Int
        // key, an answer with "x" there gets 30 back, but an answer without the key loses it and
        // readers get their fallback.
        if (it == doc.end() || Fits(*it, key)) continue;
        auto old = previous.find(key.name);
        // The old value is tested as well, so one that does not fit the declaration is not carried
        // forward.
        const bool keep = old != previous.end() && Fits(*old, key);
        // The value is cut to 80 bytes to keep the log line short, and bad UTF-8 is replaced
        // because dump would otherwise throw.
        Log::Warning(kTag, "'" + key.name + "' from " + std::string(source) + " is " +
                               it->dump(-1, ' ', false, Json::error_handler_t::replace).substr(0, 80) + ", not " +
                               Wanted(key) + (keep ? "; keeping the last good value" : "; refused"));
        if (keep)
            *it = *old;
        else
            doc.erase(it);
    }
}

// True when `doc` holds at least one declared key (or none are declared, so
// nothing can be judged). An answer without any, such as {"error":"maintenance"}
// from a service in trouble, is not a set of settings: it must not replace them.
bool HoldsAKnownKey(const Json& doc, const std::vector<RemoteKey>& keys) {
    if (keys.empty()) return true;
    for (const RemoteKey& key : keys)
        if (doc.contains(key.name)) return true;
    return false;
}

std::string Keys(const Json& doc) {
    std::string out;
    // The length is tested before a name is added, so names stay whole and the list may run past
    // 60 characters by its last entry.
    for (auto it = doc.begin(); it != doc.end() && out.size() < 60; ++it) out += (out.empty() ? "" : ", ") + it.key();
    return out.empty() ? "no keys" : "keys " + out;
}

}  // namespace

struct RemoteConfig::Impl {
    Json values = Json::object();
    // Separate from `values` being empty: with no keys declared, the answer {} is accepted and
    // counts as held.
    bool hasValues = false;
    bool started = false;
    std::filesystem::path dataDir;
    std::string address;
    std::filesystem::path file;
    WebRequestOptions options;
    // Zero means that no web fetch is in flight; Fetch refuses to start another while this is set.
    WebClient::RequestId request = 0;
    // Keys already reported for the values now held, so a reader polled often logs once.
    mutable std::set<std::string, std::less<>> reported;

    std::vector<RemoteKey> keys;  // DeclareKeys

    std::filesystem::path CachePath() const { return dataDir / kCacheFileName; }

    // The value under `key`, or null when missing (reported once at debug level).
    const Json* Find(std::string_view key) const {
        // The pointer handed out refers into `values`, so it must not be kept past the next Take,
        // Stop or DeclareKeys.
        auto it = values.find(key);
        if (it != values.end()) return &*it;
        // Before any answer is held every lookup misses, so nothing is reported then. The insert
        // succeeds just the first time for a key, which is what limits the logging to once.
        if (hasValues && reported.emplace(key).second)
            Log::Debug(kTag, "'" + std::string(key) + "' not in the answer; using the fallback");
        return nullptr;
    }

    void ReportWrong(std::string_view key, const Json& found, std::string_view wanted) const {
        // Shares the `reported` set with Find, and returns before the value is dumped when the key
        // was already named.
        if (!reported.emplace(key).second) return;
        Log::Warning(kTag, "'" + std::string(key) + "' is " + found.dump(-1, ' ', false, Json::error_handler_t::replace)
                               .substr(0, 80) + " (" + found.type_name() + "), not " + std::string(wanted) +
                               "; using the fallback");
    }

    // Installs a checked document as the current values. Clearing `reported` lets a key that is
    // still wrong in the new answer be logged again.
    void Take(Json doc) {
        values = std::move(doc);
        hasValues = true;
        reported.clear();
    }
};

RemoteConfig::RemoteConfig() : impl_(std::make_unique<Impl>()) {}

// A fetch still open here (Stop() never called) is only possible at process exit,
// where nothing polls the web client any more.
RemoteConfig::~RemoteConfig() = default;

RemoteConfig& RemoteConfig::Instance() {
    static RemoteConfig instance;
    return instance;
}

void RemoteConfig::Start(const std::filesystem::path& dataDir, const Settings& settings) {
    // Stop comes first so that values, source and an open request of an earlier session do not
    // leak into this one.
    Stop();
    Impl& s = *impl_;
    s.started = true;
    s.dataDir = dataDir;
    s.address = settings.GetString("remoteSettings.address");
    const std::string file = settings.GetString("remoteSettings.file");
    s.file.clear();
    if (!file.empty()) {
        s.file = file;
        if (s.file.is_relative()) s.file = Resources::assetsDir() / s.file;
    }
    s.options = WebRequestOptions::FromSettings(settings);

    if (!dataDir.empty()) {
        const std::filesystem::path cache = s.CachePath();
        std::error_code ec;
        if (std::filesystem::exists(cache, ec)) {
            std::string text, why;
            std::optional<Json> doc;
            // `why` is filled by whichever step fails, reading or parsing, and the last branch
            // below logs it. The parse runs just when the read succeeded.
            if (ReadFile(cache, kMaxCacheBytes, text, why)) doc = ParseObject(text, why);
            // There are no earlier values to fall back on here, so a cached value that does not
            // fit its declaration is removed.
            if (doc) Accept(*doc, Json::object(), s.keys, cache.string());
            if (doc && !HoldsAKnownKey(*doc, s.keys)) {
                Log::Warning(kTag, "cached answer " + cache.string() + " holds none of the known keys (" + Keys(*doc) +
                                       "); ignored");
            } else if (doc) {
                // The values are installed before onUpdate is raised, because subscribers run
                // synchronously and may read them at once.
                s.Take(std::move(*doc));
                Log::Info(kTag, "using the cached answer " + cache.string() + " until a fresh one arrives");
                onUpdate.Raise();
            } else {
                Log::Warning(kTag, "cached answer " + cache.string() + " " + why + "; ignored");
            }
        }
    }
    if (s.address.empty() && s.file.empty()) {
        Log::Info(kTag, "no remoteSettings.address or remoteSettings.file set; nothing to fetch");
        return;
    }
    // A file source is read inside this call, so onUpdate can be raised twice before Start
    // returns: once for the cache and once for the file.
    Fetch();
}

void RemoteConfig::Stop() {
    Impl& s = *impl_;
    // The request is cancelled while its id is still known. Its callback would otherwise apply an
    // answer to a session that has ended.
    if (s.request) WebClient::Instance().Cancel(s.request);
    s.request = 0;
    s.started = false;
    s.values = Json::object();
    s.hasValues = false;
    s.reported.clear();
    s.address.clear();
    s.file.clear();
    s.dataDir.clear();
}

bool RemoteConfig::Fetch() {
    Impl& s = *impl_;
    if (!s.started || s.request) return false;
    if (!s.address.empty()) {
        // The callback captures `this`, so the object has to outlive the request or cancel it
        // through Stop.
        s.request = WebClient::Instance().Get(s.address, s.options, [this](const WebResponse& r) {
            // Cleared before the answer is applied, so that a subscriber of onUpdate may call
            // Fetch again from inside its handler.
            impl_->request = 0;
            if (!r.ok()) {
                Log::Warning(kTag, "fetch failed: " + r.message + "; keeping the last values");
                return;
            }
            ApplyAnswer(r.body, impl_->address);
        });
        return true;
    }
    if (!s.file.empty()) {
        std::string text, why;
        if (!ReadFile(s.file, s.options.maxBodyBytes, text, why)) {
            Log::Warning(kTag, "settings file " + s.file.string() + " " + why + "; keeping the last values");
            // True says that the source was asked, not that it gave usable values; an unreadable
            // file returns true as well.
            return true;
        }
        ApplyAnswer(text, s.file.string());
        return true;
    }
    return false;
}

bool RemoteConfig::fetching() const { return impl_->request != 0; }

void RemoteConfig::DeclareKeys(std::vector<RemoteKey> keys) {
    Impl& s = *impl_;
    // The comparison includes order, so the same keys listed differently are checked again.
    if (keys == s.keys) return;
    s.keys = std::move(keys);
    // Values taken before the keys were known are held to them now.
    if (s.hasValues) Accept(s.values, Json::object(), s.keys, "the values held");
}

bool RemoteConfig::ApplyAnswer(std::string_view text, std::string_view source) {
    Impl& s = *impl_;
    std::string why;
    std::optional<Json> doc = ParseObject(text, why);
    if (!doc) {
        Log::Warning(kTag, "answer from " + std::string(source) + " is " + why + "; keeping the last values");
        return false;
    }
    // Runs before the known-key test, and the order matters. If the sole declared key is wrong and
    // no good value is held, it is erased and the answer is turned down; if 30 is held, it is put
    // back and the answer is taken with 30.
    Accept(*doc, s.hasValues ? s.values : Json::object(), s.keys, source);
    if (!HoldsAKnownKey(*doc, s.keys)) {
        Log::Warning(kTag, "answer from " + std::string(source) + " holds none of the known keys (" + Keys(*doc) +
                               "); keeping the last values");
        return false;
    }
    s.Take(std::move(*doc));
    if (!s.dataDir.empty()) {
        // The cache is written from the accepted values rather than the raw text, so refused
        // values do not return at the next start. A failed write is logged, but the new values
        // stay in use.
        const std::string cached = s.values.dump(-1, ' ', false, Json::error_handler_t::replace);
        if (!WriteAtomically(s.CachePath(), cached, why))
            Log::Warning(kTag, "answer taken but not cached: " + why);
    }
    Log::Info(kTag, "new values from " + std::string(source) + " (" + std::to_string(s.values.size()) + " keys)");
    // Raised last, when the values are in place and the cache write has been tried.
    onUpdate.Raise();
    return true;
}

bool RemoteConfig::GetBool(std::string_view key, bool fallback) const {
    const Json* v = impl_->Find(key);
    if (!v) return fallback;
    if (v->is_boolean()) return v->get<bool>();
    impl_->ReportWrong(key, *v, "a bool");
    return fallback;
}

std::int32_t RemoteConfig::GetInt(std::string_view key, std::int32_t fallback) const {
    const Json* v = impl_->Find(key);
    if (!v) return fallback;
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    // The library's is_number_integer is also true for unsigned numbers, so those are handled
    // first. A value such as 3000000000 is over 2147483647, leaves the branch without returning
    // and reaches the report below.
    if (v->is_number_unsigned()) {
        const auto n = v->get<std::uint64_t>();
        if (n <= static_cast<std::uint64_t>(kMax)) return static_cast<std::int32_t>(n);
    } else if (v->is_number_integer()) {
        const auto n = v->get<std::int64_t>();
        if (n >= kMin && n <= kMax) return static_cast<std::int32_t>(n);
    } else if (v->is_number_float()) {
        const double d = v->get<double>();
        // The range is tested before the cast, because converting a double outside the int range
        // is undefined behaviour.
        if (std::isfinite(d) && d == std::trunc(d) && d >= kMin && d <= kMax) return static_cast<std::int32_t>(d);
    }
    impl_->ReportWrong(key, *v, "a 32-bit integer");
    return fallback;
}

float RemoteConfig::GetFloat(std::string_view key, float fallback) const {
    const Json* v = impl_->Find(key);
    if (!v) return fallback;
    // Whole numbers are accepted too, so 30 reads as 30.0. Precision can be lost: 16777217 comes
    // back as 16777216.
    if (v->is_number()) {
        const double d = v->get<double>();
        if (std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max()) return static_cast<float>(d);
    }
    impl_->ReportWrong(key, *v, "a float");
    return fallback;
}

std::string RemoteConfig::GetString(std::string_view key, std::string_view fallback) const {
    const Json* v = impl_->Find(key);
    if (!v) return std::string(fallback);
    if (v->is_string()) return v->get<std::string>();
    impl_->ReportWrong(key, *v, "a text");
    return std::string(fallback);
}

// Looks at presence alone and logs nothing. A key can exist here and still give the fallback from
// a getter of another type.
bool RemoteConfig::Has(std::string_view key) const { return impl_->values.contains(key); }

bool RemoteConfig::hasValues() const { return impl_->hasValues; }

}  // namespace bv
