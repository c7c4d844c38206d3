#include "platform/services/AnalyticsUpload.h"

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>

#include "platform/engine/FileRead.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/net/WebClient.h"
#include "platform/services/Analytics.h"
#include "platform/services/Settings.h"

namespace bv {
namespace {

constexpr std::string_view kTag = "ANALYTICS";
// A larger state file is not read at all; LoadState then parses empty text and treats the record
// as damaged.
constexpr std::uintmax_t kMaxStateBytes = 4096;
using Json = nlohmann::json;

// Eight words give four hex digits each, 32 in all, which is the length StreamIdOk demands. Only
// the low 16 bits of a word are used, lowest digit first: 0x1234 adds "4321".
std::string NewStreamId() {
    // The operating system's random source: two installs started in the same
    // tick must not share a stream.
    std::random_device source;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 8; ++i) {
        const unsigned word = source();
        for (int shift = 0; shift < 16; shift += 4) id += kHex[(word >> shift) & 0xf];
    }
    return id;
}

// The install's secret for its stream: the service binds the stream to it at
// the first batch, so nobody else can post under the stream.
std::string NewSecret() {
    std::random_device source;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string secret;
    for (int i = 0; i < 16; ++i) {
        const unsigned word = source();
        for (int shift = 0; shift < 16; shift += 4) secret += kHex[(word >> shift) & 0xf];
    }
    return secret;
}

bool SecretOk(const std::string& secret) {
    return secret.size() == 64 && std::all_of(secret.begin(), secret.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

bool StreamIdOk(const std::string& id) {
    return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Beside the file, synced, then renamed over it: a crash leaves the old state
// or the new one.
bool WriteAtomically(const std::filesystem::path& file, const std::string& text) {
    const std::string temp = file.string() + ".tmp";
    std::string why;
    // It holds the stream's secret: the player's own.
    std::FILE* out = OpenRegularFileForWrite(temp, /*append=*/false, why, 0600);
    if (!out) return false;
    const int fd = ::fileno(out);
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ::fsync(fd) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

// One line of the file as a batch entry, or null when it is not an event.
Json EntryOf(std::string_view line, std::uint64_t seq) {
    // Bad JSON gives a discarded value instead of an exception, and the shape test then turns it
    // down. An empty event name is turned down too.
    Json event = Json::parse(line.begin(), line.end(), nullptr, /*allow_exceptions=*/false);
    const bool shaped = event.is_object() && event.contains("event") && event["event"].is_string() &&
                        !event["event"].get_ref<const std::string&>().empty() && event.contains("t") &&
                        event["t"].is_string() && (!event.contains("params") || event["params"].is_object());
    if (!shaped) return nullptr;
    Json entry = {{"seq", seq}, {"t", event["t"]}, {"event", event["event"]}};
    if (event.contains("params")) entry["params"] = event["params"];
    return entry;
}

}  // namespace

struct AnalyticsUpload::Impl {
    struct FrameHook : RuntimeSystem {
        AnalyticsUpload* owner = nullptr;
        void EndOfFrame() override {
            // The steady clock does not jump when the user changes the system time, so a planned
            // retry is neither skipped nor put off.
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            owner->Step(std::chrono::duration<double>(now).count());
        }
    };

    bool started = false;
    bool everyFrame = false;
    std::filesystem::path queue;  // analytics.jsonl
    std::filesystem::path stateFile;
    std::string address;
    std::string packageId;
    WebClient* client = nullptr;
    WebRequestOptions options;
    FrameHook hook;

    std::string stream;
    std::string secret;
    std::uint64_t offset = 0;  // confirmed by the service, in bytes of the file
    std::uint64_t base = 0;    // bytes removed from the file's start; ids are base + offset
    std::uint64_t compactAfter = kDefaultCompactAfterBytes;
    // Offset just past the last line the pending batch consumed, skipped lines included; it
    // becomes offset on acceptance.
    std::uint64_t batchEnd = 0;
    WebClient::RequestId request = 0;
    std::size_t batchLimit = kMaxBatchEvents;
    double now = 0.0;
    double nextAt = 0.0;
    double backoff = 0.0;
    int failures = 0;

    bool SaveState() {
        const Json state = {{"stream", stream}, {"secret", secret}, {"offset", offset}, {"base", base}};
        if (WriteAtomically(stateFile, state.dump())) return true;
        Log::Error(kTag, "cannot write '" + stateFile.string() + "'; the next start sends again from an older point");
        return false;
    }

    void NewStream(std::string_view why) {
        stream = NewStreamId();
        secret = NewSecret();
        offset = 0;
        base = 0;
        Log::Info(kTag, std::string(why) + "; uploading from the start of '" + queue.string() + "' as a new stream");
        // Written before anything is sent under it: a crash must not lead to
        // the same events going out again under another stream.
        SaveState();
    }

    void LoadState() {
        std::error_code ec;
        if (!std::filesystem::exists(stateFile, ec)) return NewStream("no upload record yet");
        std::string text;
        if (std::filesystem::is_regular_file(stateFile, ec) && std::filesystem::file_size(stateFile, ec) <= kMaxStateBytes) {
            std::ifstream in(stateFile, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        const Json state = Json::parse(text, nullptr, false);
        const bool shaped = state.is_object() && state.contains("stream") && state["stream"].is_string() &&
                            StreamIdOk(state["stream"].get<std::string>()) && state.contains("offset") &&
                            state["offset"].is_number_unsigned();
        if (!shaped) {
            Log::Error(kTag, "'" + stateFile.string() + "' is damaged");
            return NewStream("the upload record was damaged");
        }
        // A record from before compaction has no base: nothing was removed yet.
        if (state.contains("base") && !state["base"].is_number_unsigned()) {
            Log::Error(kTag, "'" + stateFile.string() + "' is damaged");
            return NewStream("the upload record was damaged");
        }
        stream = state["stream"].get<std::string>();
        offset = state["offset"].get<std::uint64_t>();
        base = state.value("base", std::uint64_t{0});
        // A record from before secrets: the stream gets one now, and the
        // service binds it at the next batch.
        if (state.contains("secret") && state["secret"].is_string() && SecretOk(state["secret"].get<std::string>())) {
            secret = state["secret"].get<std::string>();
        } else {
            secret = NewSecret();
            SaveState();
        }
    }

    // The whole file is confirmed: empty it in place, so the game's open
    // append handle goes on writing at the new end.
    void Compact() {
        if (::truncate(queue.c_str(), 0) != 0) {
            Log::Warning(kTag, "cannot empty '" + queue.string() + "' after upload: " + std::strerror(errno));
            compactAfter = UINT64_MAX;  // once is enough to say so
            return;
        }
        Log::Info(kTag, "emptied '" + queue.string() + "' after the service confirmed its " +
                            std::to_string(offset) + " bytes");
        base += offset;
        offset = 0;
        SaveState();
    }

    void Fail(const std::string& why) {
        // Successive failures wait 2, 4, 8, 16, 32, 64 and then 120 seconds, as 128 is over the
        // cap. An accepted batch sets the wait back to 0.
        backoff = backoff <= 0.0 ? kFirstRetrySeconds : std::min(backoff * 2.0, kMaxRetrySeconds);
        nextAt = now + backoff;
        if (failures++ == 0)
            Log::Warning(kTag, "upload failed (" + why + "); events stay queued and are sent again later");
    }

    void Answered(const WebResponse& r, AnalyticsUpload& self) {
        request = 0;
        if (r.ok()) {
            const Json answer = Json::parse(r.body, nullptr, false);
            if (!answer.is_object() || !answer.contains("accepted") || !answer["accepted"].is_number_integer())
                return Fail("the answer is not the service's");
            if (answer.contains("rejected") && answer["rejected"].is_number_integer() && answer["rejected"].get<int>() > 0)
                Log::Warning(kTag, "the service refused " + std::to_string(answer["rejected"].get<int>()) +
                                       " malformed events of a batch");
            if (self.onBatchAccepted) self.onBatchAccepted();
            offset = batchEnd;
            SaveState();
            if (failures > 0)
                Log::Info(kTag, "uploads resumed after " + std::to_string(failures) + " failed attempts");
            failures = 0;
            backoff = 0.0;
            batchLimit = kMaxBatchEvents;
            nextAt = now;  // more may be queued
            return;
        }
        if (r.error == WebError::HttpStatus && r.status == 413 && batchLimit > 1) {
            batchLimit = std::max<std::size_t>(1, batchLimit / 2);
            nextAt = now;
            return;
        }
        if (r.error == WebError::HttpStatus && r.status == 413) {
            // One event the service will never take: it goes alone, the queue moves on.
            Log::Warning(kTag, "the service refused one event as too large; dropped it (" +
                                   std::to_string(batchEnd - offset) + " bytes at " + std::to_string(offset) + " of '" +
                                   queue.string() + "')");
            offset = batchEnd;
            SaveState();
            batchLimit = kMaxBatchEvents;
            nextAt = now;
            return;
        }
        if (r.error == WebError::HttpStatus && r.status == 403) {
            // The stream is bound to a secret this install no longer has (its
            // record was lost or replaced): carry on under a new stream.
            NewStream("the service says the stream belongs to another install");
            nextAt = now;
            return;
        }
        if (r.error == WebError::HttpStatus && r.status == 429) {
            // The service asks for a pause: wait as long as it says (at least the usual back-off).
            const double wait = std::max<double>(r.retryAfterSeconds, kFirstRetrySeconds);
            nextAt = now + std::min(wait, kMaxRetrySeconds);
            if (failures++ == 0)
                Log::Info(kTag, "the service asks to wait " + std::to_string(static_cast<int>(wait)) +
                                    " s before the next batch");
            return;
        }
        Fail(r.message);
    }

    // Reads from `from` up to `bytes`; fewer when the file ends first.
    std::string Read(std::uint64_t from, std::size_t bytes) {
        // The buffer is cut to the bytes actually read, so a file that cannot be opened gives an
        // empty string.
        std::ifstream in(queue, std::ios::binary);
        std::string chunk(bytes, '\0');
        in.seekg(static_cast<std::streamoff>(from));
        in.read(chunk.data(), static_cast<std::streamsize>(bytes));
        chunk.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
        return chunk;
    }

    // A line longer than a whole batch cannot be an event the game wrote:
    // skip to the end of it.
    void SkipOverlongLine(std::uint64_t size) {
        // Step has already searched the first kMaxBatchBytes, so the scan starts after them. With
        // offset 0 and the newline at 70000, the second chunk finds it at 4464 and offset becomes
        // 70001.
        std::uint64_t at = offset + kMaxBatchBytes;
        while (at < size) {
            const std::string chunk = Read(at, kMaxBatchBytes);
            const auto nl = chunk.find('\n');
            if (nl != std::string::npos) {
                Log::Warning(kTag, "skipped a line of " + std::to_string(at + nl - offset) + " bytes in '" +
                                       queue.string() + "': not an event");
                offset = at + nl + 1;
                SaveState();
                return;
            }
            if (chunk.empty()) break;
            at += chunk.size();
        }
    }
};

AnalyticsUpload::AnalyticsUpload() : impl_(std::make_unique<Impl>()) { impl_->hook.owner = this; }

// The reply callback and the frame hook both point back to this object, so both must be released
// before it goes.
AnalyticsUpload::~AnalyticsUpload() { Stop(); }

AnalyticsUpload& AnalyticsUpload::Instance() {
    static AnalyticsUpload instance;
    return instance;
}

void AnalyticsUpload::Start(const std::filesystem::path& dataDir, const Settings& settings) {
    Start(dataDir, settings, WebClient::Instance(), true);
}

void AnalyticsUpload::Start(const std::filesystem::path& dataDir, const Settings& settings, WebClient& client,
                            bool everyFrame) {
    Stop();
    Impl& s = *impl_;
    s.address = settings.GetString("analytics.uploadAddress");
    if (s.address.empty() || dataDir.empty()) return;
    if (!WebClient::IsAllowedUrl(s.address)) {
        Log::Error(kTag, "analytics.uploadAddress is not an http(s) address; nothing is uploaded");
        return;
    }
    s.packageId = settings.GetString("app.packageId");
    s.options = WebRequestOptions::FromSettings(settings);
    s.client = &client;
    s.queue = dataDir / Analytics::kFileName;
    // Something other than a file there (a pipe would hang each read): the queue
    // itself refuses it with its own line, so nothing is uploaded.
    if (const std::string why = NotARegularFile(s.queue); !why.empty()) {
        Log::Debug(kTag, "no upload: " + why);
        return;
    }
    s.stateFile = dataDir / kStateFileName;
    const std::int32_t compact = settings.GetInt("analytics.compactAfterBytes", 0);
    s.compactAfter = compact > 0 ? static_cast<std::uint64_t>(compact) : kDefaultCompactAfterBytes;
    s.batchLimit = kMaxBatchEvents;
    s.nextAt = 0.0;
    s.backoff = 0.0;
    s.failures = 0;
    s.LoadState();
    s.started = true;
    s.everyFrame = everyFrame;
    if (everyFrame) Runtime::Get().AddSystem(&s.hook);
}

void AnalyticsUpload::Stop() {
    Impl& s = *impl_;
    if (!s.started) return;
    if (s.request && s.client) s.client->Cancel(s.request);
    s.request = 0;
    if (s.everyFrame) Runtime::Get().RemoveSystem(&s.hook);
    s.started = false;
}

bool AnalyticsUpload::started() const { return impl_->started; }

void AnalyticsUpload::Step(double nowSeconds) {
    Impl& s = *impl_;
    s.now = nowSeconds;
    if (!s.started || s.request || nowSeconds < s.nextAt) return;

    std::error_code ec;
    const std::uint64_t size = std::filesystem::exists(s.queue, ec) ? std::filesystem::file_size(s.queue, ec) : 0;
    if (ec) return s.Fail("cannot read '" + s.queue.string() + "': " + ec.message());
    if (size < s.offset) s.NewStream("the analytics file is shorter than what was sent");
    if (size == s.offset) {
        if (size > 0 && size >= s.compactAfter) s.Compact();
        s.nextAt = nowSeconds + kIdleSeconds;
        return;
    }

    const std::string chunk = s.Read(s.offset, static_cast<std::size_t>(std::min<std::uint64_t>(size - s.offset, kMaxBatchBytes)));
    Json events = Json::array();
    std::size_t pos = 0;
    int skipped = 0;
    while (pos < chunk.size() && events.size() < s.batchLimit) {
        const auto nl = chunk.find('\n', pos);
        if (nl == std::string::npos) break;  // only whole lines; the rest may still be being written
        const std::string_view line(chunk.data() + pos, nl - pos);
        const std::uint64_t lineOffset = s.base + s.offset + pos;
        pos = nl + 1;
        if (line.empty()) continue;
        Json entry = EntryOf(line, lineOffset);
        if (entry.is_null()) {
            // A line torn by a crash runs into the next event the game wrote: keep that one.
            const auto start = line.rfind("{\"t\":");
            if (start != std::string_view::npos && start > 0) entry = EntryOf(line.substr(start), lineOffset + start);
        }
        if (entry.is_null()) {
            ++skipped;
            continue;
        }
        events.push_back(std::move(entry));
    }
    if (skipped > 0)
        Log::Warning(kTag, "skipped " + std::to_string(skipped) + " lines of '" + s.queue.string() + "' that are not events");
    if (pos == 0) {
        if (size - s.offset > kMaxBatchBytes) s.SkipOverlongLine(size);
        else s.nextAt = nowSeconds + kIdleSeconds;  // a line still being written
        return;
    }
    s.batchEnd = s.offset + pos;
    if (events.empty()) {
        s.offset = s.batchEnd;
        s.SaveState();
        return;
    }
    // A JSON body: taken at every size the service documents (a form-encoded
    // batch grows threefold with non-ASCII text).
    const Json batch = {{"stream", s.stream}, {"secret", s.secret}, {"package", s.packageId}, {"events", std::move(events)}};
    s.request = s.client->PostBody(s.address, batch.dump(-1, ' ', false, Json::error_handler_t::replace),
                                   "application/json", s.options,
                                   [this](const WebResponse& r) { impl_->Answered(r, *this); });
}

std::uint64_t AnalyticsUpload::confirmedOffset() const { return impl_->offset; }
std::uint64_t AnalyticsUpload::compactedBytes() const { return impl_->base; }
const std::string& AnalyticsUpload::stream() const { return impl_->stream; }
bool AnalyticsUpload::inFlight() const { return impl_->request != 0; }
double AnalyticsUpload::nextAttemptAt() const { return impl_->nextAt; }

}  // namespace bv
