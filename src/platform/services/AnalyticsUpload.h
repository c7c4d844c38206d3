#pragma once
// Sends the analytics events logged to analytics.jsonl to the game's web
// service, in batches, when the setting "analytics.uploadAddress" names the
// service's batch address ("https://host/analytics/batch"); an empty setting
// sends nothing.
//
// The file is the queue. Events stay in it while the service is away; the
// uploader keeps, in analytics_upload.json beside it, how far the service has
// confirmed, and a stream id (random, made once per file). Each event goes
// with its id: the stream and the byte offset of its line, which never change
// for an append-only file. So:
//   - a batch whose answer was lost (time-out, crash after the service stored
//     it) is sent again with the same ids, and the service stores it once;
//   - progress is written (atomically) only after the service has answered, so
//     a crash at any moment loses nothing: the next start sends from the last
//     confirmed offset.
// Once the service has confirmed the whole file and it has grown past
// "analytics.compactAfterBytes" (256 KiB), it is emptied in place (the game
// keeps appending to it) and the ids go on from where they were: the record
// keeps the bytes already removed ("base"), so a data folder stays bounded,
// and nothing is lost or sent twice. Emptied first, recorded second: a crash
// in between leaves a file shorter than the record, which starts a new stream.
// A file that shrank (replaced or cleared by hand) starts a new stream from
// its start. Each stream has a secret (random, made with it, kept in the same
// record, never logged): the service binds the stream to it at the first batch,
// so nobody else can post under the stream; a record from before secrets gets
// one at the next start.
//
// Batches go as a JSON body ({"stream", "secret", "package", "events"}). A
// 413 halves the batch; a single event refused as too large is dropped alone
// (logged), so it never blocks the queue. A 429 waits the Retry-After the
// service names; a 403 (the stream is bound to a secret this install lost)
// carries on under a new stream. Only whole lines are sent; a line torn by a crash of the writer
// is skipped, and an event appended right after such a tear is recovered from
// the merged line.
//
// Never blocks a frame: each step reads at most one batch of the file (capped
// in bytes) and the request goes through the shared WebClient, polled per
// frame. Failures back off (2 s doubling to 2 min) and are logged once per
// outage ("ANALYTICS: ..."), with a line when the service is back.
//
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace bv {

class Settings;
class WebClient;

class AnalyticsUpload {
public:
    static constexpr std::string_view kStateFileName = "analytics_upload.json";
    static constexpr std::size_t kMaxBatchEvents = 100;
    static constexpr std::size_t kMaxBatchBytes = 64 * 1024;
    static constexpr double kIdleSeconds = 10.0;
    static constexpr double kFirstRetrySeconds = 2.0;
    static constexpr double kMaxRetrySeconds = 120.0;
    static constexpr std::uint64_t kDefaultCompactAfterBytes = 256 * 1024;

    AnalyticsUpload();
    ~AnalyticsUpload();
    AnalyticsUpload(const AnalyticsUpload&) = delete;
    AnalyticsUpload& operator=(const AnalyticsUpload&) = delete;

    // The process-wide uploader the app runs.
    static AnalyticsUpload& Instance();

    // Begins uploading dataDir/analytics.jsonl to the address in `settings`
    // (with the package id "app.packageId" and the "webService.*" limits),
    // through `client`. Nothing starts when the address is empty or not an
    // http(s) address (logged). With `everyFrame` the runtime's end of frame
    // steps it; otherwise the caller calls Step().
    void Start(const std::filesystem::path& dataDir, const Settings& settings, WebClient& client,
               bool everyFrame = true);
    void Start(const std::filesystem::path& dataDir, const Settings& settings);
    // Cancels a request in flight (its events stay queued) and stops stepping.
    void Stop();
    bool started() const;

    // One step at `nowSeconds` (a monotonic clock of the caller's choice; the
    // frame hook uses the steady clock): sends the next batch when one is due
    // and none is in flight.
    void Step(double nowSeconds);

    // Where the service has confirmed up to, in bytes of the file.
    std::uint64_t confirmedOffset() const;
    // Bytes of confirmed events removed from the file's start so far (the id of
    // the file's first byte, in this stream).
    std::uint64_t compactedBytes() const;
    const std::string& stream() const;
    bool inFlight() const;
    // The moment the next batch is due, on the Step clock.
    double nextAttemptAt() const;

    // Called when the service has accepted a batch, just before the progress is
    // written down; for tests that stop the game at that moment.
    std::function<void()> onBatchAccepted;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bv
