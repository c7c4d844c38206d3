// The listener on Boost.Asio (sockets, timers, TLS) with Beast's HTTP/1.1
// parser; Beast stays inside this file so the rest of the service compiles lean.
#include "http/HttpServer.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <openssl/ssl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/ServiceLog.h"

namespace bv::service {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using ErrorCode = boost::system::error_code;

constexpr std::string_view kTag = "HTTP";

// AEAD suites with forward secrecy only; TLS 1.3 suites are all AEAD already.
constexpr const char* kTls12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

// Codes not listed still get a phrase: 206 reads "OK", 418 reads "Error". Refuse also sends this
// text as the body of its answer.
const char* Reason(int status) {
    switch (status) {
        case 100: return "Continue";
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 411: return "Length Required";
        case 413: return "Payload Too Large";
        case 415: return "Unsupported Media Type";
        case 422: return "Unprocessable Content";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 503: return "Service Unavailable";
        default: return status < 400 ? "OK" : "Error";
    }
}

// -1 marks a character that is no hex digit; DecodePath tests for it before combining two digits.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Paths are percent-decoded only: '+' is a plus in a path.
std::string DecodePath(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' without two hex digits after it stays as it is, so "100%" is unchanged. "%2F"
        // gives 2 * 16 + 15 = 47, a slash. Decoding happens once: "%2541" becomes "%41", not "A".
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// On an IPv6 socket an IPv4 client can show up as a mapped address, which the plain is_loopback
// test for IPv6 does not recognise; it is unwrapped first.
bool IsLoopback(const asio::ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).is_loopback();
    return address.is_loopback();
}

// A fixed pool of threads running queued jobs in order of arrival.
class WorkerPool {
public:
    void Start(int threads) {
        // At least one thread, or posted jobs would wait for ever.
        for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { Run(); });
    }
    void Post(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }
    // Runs what is queued, then joins.
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
        threads_.clear();
    }

private:
    void Run() {
        for (;;) {
            // Declared inside the loop so that the job and all it captured are destroyed before
            // the next wait. The body budget of a request depends on that.
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                // Waking with an empty queue means the pool is stopping. While jobs remain they
                // are run first, even after Stop was called.
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Run without the lock, so a slow handler does not hold up Post or the other workers.
            job();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

// Bodies being read or handled, all connections together: a crowd of large
// uploads is turned away (503) instead of growing the process without end.
class BodyBudget {
public:
    explicit BodyBudget(std::size_t limit) : limit_(limit) {}
    // All or nothing: with a limit of 100 and 90 in use, 20 is refused and 10 is granted. When
    // another thread gets in between, compare_exchange_weak reloads `used` and the limit is
    // checked again.
    bool Take(std::size_t bytes) {
        std::size_t used = used_.load();
        do {
            if (used + bytes > limit_) return false;
        } while (!used_.compare_exchange_weak(used, used + bytes));
        return true;
    }
    // Must be given back exactly what Take granted; the counter is unsigned and would wrap below
    // zero.
    void Give(std::size_t bytes) { used_ -= bytes; }

private:
    std::size_t limit_;
    std::atomic<std::size_t> used_{0};
};

// Beast's parser, told what to keep: the request as a handler sees it, with
// the header count and the shared body budget enforced while it arrives.
class RequestParser : public http::basic_parser<true> {
public:
    RequestParser(std::size_t maxHeaderCount, BodyBudget& budget) : maxHeaderCount_(maxHeaderCount), budget_(budget) {}
    // Returns what this request took, whether it was answered, refused or cut off. `reserved_`
    // grows after a successful Take, so a denied amount is not given back.
    ~RequestParser() override { budget_.Give(reserved_); }

    HttpRequest request;
    std::string target;
    int version = 11;
    // Too many headers and too many header bytes both end with header_limit; this flag tells
    // OnReadError which of them to report.
    bool tooManyHeaders = false;
    // Likewise for body_limit: set means the shared budget was full (503), clear means this one
    // body was too large (413).
    bool overBudget = false;
    bool expectContinue = false;

private:
    // The method is kept as text, so one that Beast has no verb for still reaches the router. The
    // target stays raw until Dispatch splits and decodes it.
    void on_request_impl(http::verb, beast::string_view method, beast::string_view target_, int version_,
                         ErrorCode&) override {
        request.method = std::string(method);
        target = std::string(target_);
        version = version_;
    }
    // A request parser does not get here, but the base class requires the override.
    void on_response_impl(int, beast::string_view, int, ErrorCode& ec) override { ec = http::error::bad_method; }
    void on_field_impl(http::field, beast::string_view name, beast::string_view value, ErrorCode& ec) override {
        if (++count_ > maxHeaderCount_) {
            tooManyHeaders = true;
            ec = http::error::header_limit;
            return;
        }
        // Names are stored in lower case, the form in which Dispatch looks them up.
        std::string key = Lower(std::string_view(name.data(), name.size()));
        if (key == "expect") expectContinue = Lower(std::string_view(value.data(), value.size())) == "100-continue";
        request.headers.emplace(std::move(key), std::string(value));
    }
    void on_header_impl(ErrorCode&) override {}
    void on_body_init_impl(const boost::optional<std::uint64_t>& length, ErrorCode& ec) override {
        // A declared Content-Length is taken from the budget in one go, before a byte of the body
        // is stored, and memory is set aside only once that was granted. A chunked body has no
        // length here and is charged as it arrives.
        if (length && *length > 0) Reserve(static_cast<std::size_t>(*length), ec);
        if (!ec && length) request.body.reserve(static_cast<std::size_t>(*length));
    }
    std::size_t on_body_impl(beast::string_view body, ErrorCode& ec) override {
        // Charges just the shortfall. A chunked body starts at 0: a first piece of 1000 bytes
        // takes 1000, a second of 500 takes 1000 + 500 - 1000 = 500. With a Content-Length
        // everything is already reserved.
        if (request.body.size() + body.size() > reserved_) Reserve(request.body.size() + body.size() - reserved_, ec);
        if (ec) return 0;
        request.body.append(body.data(), body.size());
        return body.size();
    }
    void on_chunk_header_impl(std::uint64_t, beast::string_view, ErrorCode&) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view body, ErrorCode& ec) override {
        return on_body_impl(body, ec);
    }
    void on_finish_impl(ErrorCode&) override {}

    // On refusal the error code makes Beast stop parsing, and the failed read ends in OnReadError.
    void Reserve(std::size_t more, ErrorCode& ec) {
        if (!budget_.Take(more)) {
            overBudget = true;
            ec = http::error::body_limit;
            return;
        }
        reserved_ += more;
    }

    std::size_t maxHeaderCount_;
    BodyBudget& budget_;
    std::size_t count_ = 0;
    // Bytes this request holds of the shared budget; the stored body does not grow beyond it.
    std::size_t reserved_ = 0;
};

// Builds the status line and headers up to the blank line. `length` counts only when `chunked` is
// false, since an answer carries one kind of framing or the other.
std::string HeadBlock(const HttpResponse& res, bool chunked, std::size_t length, bool keepAlive) {
    std::string head = "HTTP/1.1 " + std::to_string(res.status) + " " + Reason(res.status) + "\r\n";
    bool haveType = false;
    for (const auto& [name, value] : res.headers) {
        const std::string lower = Lower(name);
        // The listener owns the framing.
        if (lower == "content-length" || lower == "transfer-encoding" || lower == "connection") continue;
        if (lower == "content-type") haveType = true;
        // A header value is one line: outside text echoed into it must not split the answer.
        std::string v = value;
        for (char& c : v)
            if (c == '\r' || c == '\n') c = ' ';
        head += name + ": " + v + "\r\n";
    }
    // A type is filled in only when a body is announced, so an empty answer does not claim one.
    if (!haveType && (chunked || length > 0)) head += "Content-Type: text/plain; charset=utf-8\r\n";
    if (chunked) head += "Transfer-Encoding: chunked\r\n";
    else head += "Content-Length: " + std::to_string(length) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    return head;
}

// "hello" becomes "5\r\nhello\r\n"; the size is in hex, so 20 bytes are announced as 14. Empty
// data would come out as "0\r\n\r\n", which ends the whole body, so callers must not pass it.
std::string ChunkOf(std::string_view data) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    std::string out = size;
    out.append(data.data(), data.size());
    out += "\r\n";
    return out;
}

}  // namespace

// The state that listener, sessions and workers share. Loop threads run `io` and do the socket
// work; worker threads run the handlers. A session passes a request to the workers, and the answer
// is posted back to the session's strand.
struct HttpServer::Impl {
    // Hides the stream type, so plain and TLS connections sit in one map and Stop can reach both.
    struct SessionBase {
        virtual ~SessionBase() = default;
        virtual void Shutdown() = 0;  // called on the session's strand
        // May be called from any thread: it only queues Shutdown on the strand.
        virtual void PostShutdown() = 0;
    };

    // Declared before the io_context: sessions still queued in it when it is
    // destroyed reach back to these.
    const Router& router;
    HttpLimits limits;
    BodyBudget budget;
    // Set once, by Stop, and read without the lock by the accept handler and the sessions.
    std::atomic<bool> stopping{false};
    bool started = false;
    mutable std::mutex sessionsMutex;
    // Weak, so the map does not keep a connection alive: its pending operations own it. The raw
    // pointer is just the key by which the destructor finds its entry.
    std::unordered_map<SessionBase*, std::weak_ptr<SessionBase>> sessions;
    // Open connections by peer address. An entry goes when its count reaches 0, so the map does
    // not grow with every address ever seen.
    std::map<std::string, std::size_t> perPeer;
    std::size_t connections = 0;  // the sum of perPeer

    asio::io_context io;
    // Keeps the loop threads running while no socket waits (a handler busy
    // on a worker, the listeners closed at stop): its answer must still go out.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    std::vector<std::unique_ptr<tcp::acceptor>> acceptors;
    std::vector<std::shared_ptr<asio::ssl::context>> tlsContexts;  // one per acceptor, null for plain
    std::vector<std::thread> ioThreads;
    WorkerPool workers;

    Impl(const Router& r, HttpLimits l) : router(r), limits(l), budget(l.maxBodyBytesInFlight) {}

    // Connections refused at accept, folded per reason: a flood of them is a
    // line a second with a count, not a line each.
    struct RefusalFold {
        std::chrono::steady_clock::time_point lastLine{};
        // Refusals counted since the last line and not yet logged.
        std::size_t held = 0;
        std::string lastPeer;
        std::string reason;
        bool flushQueued = false;
    };
    RefusalFold foldedAll, foldedPeer;  // guarded by sessionsMutex

    // Counts a new connection in; false (and logged) when a cap is reached.
    bool Admit(const std::string& peer) {
        std::lock_guard lock(sessionsMutex);
        if (connections >= limits.maxConnections) {
            RefuseAtAccept(foldedAll, peer, "too many connections (" + std::to_string(connections) + ")");
            return false;
        }
        auto it = perPeer.find(peer);
        if (it != perPeer.end() && it->second >= limits.maxConnectionsPerPeer) {
            RefuseAtAccept(foldedPeer, peer, "too many connections from this peer (" + std::to_string(it->second) + ")");
            return false;
        }
        // Counted here, before the session exists, so the caps hold at once. The session's
        // destructor undoes it through Leave, so a true result must be followed by creating a
        // session with this same peer text.
        ++perPeer[peer];
        ++connections;
        return true;
    }
    // Called with sessionsMutex held.
    void RefuseAtAccept(RefusalFold& fold, const std::string& peer, const std::string& why) {
        const auto now = std::chrono::steady_clock::now();
        // The first refusal is logged at once. If 500 more come within the next second they are
        // only counted, and the timer writes them as one line. While some are held, later ones
        // join them, so the count stays complete.
        if (fold.held == 0 && now - fold.lastLine >= std::chrono::seconds(1)) {
            fold.lastLine = now;
            LogWarning(kTag, "connection from " + peer + " refused: " + why);
            return;
        }
        ++fold.held;
        fold.lastPeer = peer;
        // Cuts the number off, since it may differ between the refusals folded together: "too many
        // connections (500)" becomes "too many connections".
        fold.reason = why.substr(0, why.find(" ("));
        if (fold.flushQueued) return;
        // The count goes out a second after the last line, even if the flood stops now.
        fold.flushQueued = true;
        // The handler holds the timer by shared_ptr; without that the timer would be destroyed,
        // and its wait cancelled, on return from here.
        auto timer = std::make_shared<asio::steady_timer>(io, fold.lastLine + std::chrono::seconds(1));
        timer->async_wait([this, timer, &fold](const ErrorCode&) {
            std::lock_guard lock(sessionsMutex);
            FlushRefusals(fold);
        });
    }
    // Needs sessionsMutex held. Called by the timer and again by Stop; whichever comes second
    // finds nothing held and writes nothing. Clearing flushQueued lets the next burst queue a new
    // timer.
    void FlushRefusals(RefusalFold& fold) {
        fold.flushQueued = false;
        if (fold.held == 0) return;
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - fold.lastLine).count();
        char span[32];
        std::snprintf(span, sizeof span, "%.1f", seconds);
        LogWarning(kTag, std::to_string(fold.held) + " more connections refused in the last " + span + " s: " + fold.reason +
                             " (the last from " + fold.lastPeer + ")");
        fold.held = 0;
        fold.lastLine = now;
    }
    // Separate from the constructor, because weak_from_this gives nothing until a shared_ptr owns
    // the session.
    void Register(SessionBase* raw, std::weak_ptr<SessionBase> weak) {
        std::lock_guard lock(sessionsMutex);
        sessions.emplace(raw, std::move(weak));
    }
    // Runs from the session's destructor. The map entry and the count are independent: a session
    // that is not in the map still gives its place back.
    void Leave(SessionBase* raw, const std::string& peer) {
        std::lock_guard lock(sessionsMutex);
        sessions.erase(raw);
        if (auto it = perPeer.find(peer); it != perPeer.end()) {
            --connections;
            if (--it->second == 0) perPeer.erase(it);
        }
    }
    // Counts sessions until they are destroyed, not until their socket closes, which is why Stop
    // can wait on it.
    std::size_t Open() const {
        std::lock_guard lock(sessionsMutex);
        return sessions.size();
    }

    void Accept(std::size_t index);
};

namespace {

// One connection from handshake to close. Requests go ReadHeader, OnHeader, ReadBody if there is a
// body, Dispatch, Write, Finished, and round again while the connection is kept. Each pending
// operation holds a shared_ptr to the session, so it lives as long as something is outstanding and
// is destroyed when the last handler lets go. Completion handlers run on the stream's strand; code
// on a worker must post back before it touches session state.
template <class Stream>
class Session : public HttpServer::Impl::SessionBase, public std::enable_shared_from_this<Session<Stream>> {
public:
    using Impl = HttpServer::Impl;

    template <class... Args>
    Session(Impl& server, std::string peer, bool trustForwarded, Args&&... args)
        : server_(server), peer_(std::move(peer)), trustForwarded_(trustForwarded),
          stream_(std::forward<Args>(args)...), deadline_(stream_.get_executor()) {}
    // Takes sessionsMutex, so the last reference must not be dropped while that lock is held.
    ~Session() override { server_.Leave(this, peer_); }

    void Begin() {
        // Registered first, then `stopping` is tested; Stop sets the flag first, then reads the
        // map. Whichever way the two interleave, a new session either sees the flag or is found by
        // Stop.
        server_.Register(this, this->weak_from_this());
        if (server_.stopping) return Close();
        if constexpr (kTls) {
            // The handshake can use the stream's own timeout, which closes the socket: before TLS
            // is up there is no way to send an HTTP answer anyway.
            beast::get_lowest_layer(stream_).expires_after(server_.limits.headerDeadline);
            stream_.async_handshake(asio::ssl::stream_base::server,
                                    [self = this->shared_from_this()](const ErrorCode& ec) { self->OnHandshake(ec); });
        } else {
            ReadHeader();
        }
    }

    void PostShutdown() override {
        asio::post(stream_.get_executor(), [self = this->shared_from_this()] { self->Shutdown(); });
    }
    void Shutdown() override {
        // A request being read, handled or answered is allowed to finish; Finished then closes
        // instead of waiting for another.
        closeAfter_ = true;
        // Waiting for headers (idle, or a client too slow to finish them):
        // nothing in flight worth waiting for.
        if (state_ == State::Header) Close();
    }

private:
    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;
    // Header is also the state during the TLS handshake and while a kept connection idles, so
    // Shutdown closes those at once.
    enum class State { Header, Body, Handling, Writing, Closed };

    void OnHandshake(const ErrorCode& ec) {
        if (ec) {
            // Status 0 makes Refuse log and close without an answer. A client that simply went
            // away is not logged.
            if (ec == beast::error::timeout) Refuse(0, "TLS handshake not finished within the header deadline");
            else if (ec != asio::error::eof && ec != asio::error::connection_reset)
                LogWarning(kTag, "TLS handshake with " + peer_ + " failed: " + ec.message());
            return Close();
        }
        ReadHeader();
    }

    void ReadHeader() {
        if (closeAfter_ && buffer_.size() == 0) return Close();
        state_ = State::Header;
        // Each request gets a fresh parser, while `buffer_` stays: it may already hold the start
        // of the next request, read along with the last one.
        parser_ = std::make_shared<RequestParser>(server_.limits.maxHeaderCount, server_.budget);
        parser_->header_limit(static_cast<std::uint32_t>(server_.limits.maxHeaderBytes));
        parser_->body_limit(static_cast<std::uint64_t>(server_.limits.maxBodyBytes));
        ArmDeadline(server_.limits.headerDeadline);
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = this->shared_from_this()](const ErrorCode& ec, std::size_t) {
                                    self->OnHeader(ec);
                                });
    }

    void OnHeader(const ErrorCode& ec) {
        if (ec) return OnReadError(ec);
        deadline_.cancel();
        // Already done means the request has no body, as with an ordinary GET.
        if (parser_->is_done()) return Dispatch();
        state_ = State::Body;
        if (parser_->expectContinue) {
            // curl waits a second for this before sending a body.
            auto note = std::make_shared<std::string>("HTTP/1.1 100 Continue\r\n\r\n");
            // This write is timed by the stream's own timer; ReadBody switches that off again
            // through ArmDeadline. The text is shared with the handler because it must outlive the
            // write.
            beast::get_lowest_layer(stream_).expires_after(server_.limits.writeDeadline);
            asio::async_write(stream_, asio::buffer(*note),
                              [self = this->shared_from_this(), note](const ErrorCode& e, std::size_t) {
                                  if (e) return self->Close();
                                  self->ReadBody();
                              });
            return;
        }
        ReadBody();
    }

    void ReadBody() {
        // The deadline covers the whole body and is not renewed by arriving data, so sending a
        // byte now and then does not extend it.
        ArmDeadline(server_.limits.bodyDeadline);
        http::async_read(stream_, buffer_, *parser_, [self = this->shared_from_this()](const ErrorCode& ec, std::size_t) {
            self->deadline_.cancel();
            if (ec) return self->OnReadError(ec);
            self->Dispatch();
        });
    }

    std::string What() const {
        // Reading can fail before the request line is parsed; then there is no method to name. The
        // query string is left out of the text.
        if (!parser_ || parser_->request.method.empty()) return "request";
        return parser_->request.method + " " + DecodePath(parser_->target.substr(0, parser_->target.find('?')));
    }

    // The header and body deadlines are the session's own timer, not the
    // stream's: the stream's closes the socket when it passes, and the client
    // should hear why (408) before that.
    void ArmDeadline(std::chrono::milliseconds after) {
        // Turns off a stream timeout left over from an earlier write or the handshake, which would
        // otherwise close the socket in the middle of this read.
        beast::get_lowest_layer(stream_).expires_never();
        deadlinePassed_ = false;
        // Cancelling does not recall a timer handler that is already queued. If the header timer
        // of round 1 fires just as the headers complete, the body arms round 2 and the late
        // handler sees 1 is not 2 and does nothing.
        const unsigned armed = ++deadlineRound_;
        deadline_.expires_after(after);
        // A weak reference, so a running timer does not keep a finished connection alive.
        deadline_.async_wait([weak = this->weak_from_this(), armed](const ErrorCode& ec) {
            auto self = weak.lock();
            if (ec || !self || armed != self->deadlineRound_) return;  // the read finished first
            // Dispatch does not start a new round, so a late handler can still match it; the state
            // shows that reading is over.
            if (self->state_ != State::Header && self->state_ != State::Body) return;
            self->deadlinePassed_ = true;
            ErrorCode ignored;
            beast::get_lowest_layer(self->stream_).socket().cancel(ignored);  // the read ends with operation_aborted
        });
    }

    void OnReadError(const ErrorCode& ec) {
        if (state_ == State::Closed) return;  // closed on our side (at stop): the read's end says nothing
        const bool began = buffer_.size() > 0 || (parser_ && !parser_->request.method.empty());
        // Tested before the error code: the deadline ends the read with operation_aborted, which
        // further down counts as a client that left. During a stop no 408 is sent and that branch
        // closes.
        if (deadlinePassed_ && !server_.stopping) {
            // Nothing of an answer has gone out while a request is read.
            if (state_ == State::Body) return Refuse(408, What() + ": body not received within the body deadline");
            if (!began) return Close();  // an idle keep-alive connection, or one that never spoke: nothing refused
            return Refuse(408, What() + ": headers not received within the header deadline");
        }
        // The other side is gone or the read was cancelled, so there is nobody to answer. Only a
        // body cut short gets a log line.
        if (ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::connection_reset ||
            ec == asio::error::operation_aborted || ec == asio::ssl::error::stream_truncated) {
            if (began && state_ == State::Body) LogWarning(kTag, What() + " from " + peer_ + " refused: the body ended early");
            return Close();
        }
        if (ec == http::error::header_limit) {
            if (parser_->tooManyHeaders)
                return Refuse(431, What() + ": more than " + std::to_string(server_.limits.maxHeaderCount) + " header lines");
            return Refuse(431, What() + ": headers longer than " + std::to_string(server_.limits.maxHeaderBytes) + " bytes");
        }
        if (ec == http::error::body_limit) {
            if (parser_->overBudget) return Refuse(503, What() + ": too many large bodies in flight; try again later", 2);
            return Refuse(413, What() + ": body larger than " + std::to_string(server_.limits.maxBodyBytes) + " bytes");
        }
        return Refuse(400, What() + ": malformed request (" + ec.message() + ")");
    }

    // A refusal the listener itself makes: one log line, a short answer, and
    // the connection closes (what is left of the request cannot be trusted).
    void Refuse(int status, const std::string& why, int retryAfter = 0) {
        LogWarning(kTag, why + " (from " + peer_ + ")");
        if (status == 0) return Close();
        HttpResponse res;
        res.status = status;
        if (retryAfter > 0) res.SetHeader("Retry-After", std::to_string(retryAfter));
        res.SetContent(std::string(Reason(status)) + "\n", "text/plain; charset=utf-8");
        // Write turns this into "Connection: close", and `refused_` makes Finished drain a plain
        // connection before closing it.
        closeAfter_ = true;
        refused_ = true;
        Write(std::make_shared<HttpResponse>(std::move(res)), false);
    }

    void Dispatch() {
        state_ = State::Handling;
        // The parser moves out of the session and into the worker's job. `parser_` stays empty
        // until the next ReadHeader, and the request's share of the budget is tied to the job's
        // life, not the connection's.
        auto parser = std::move(parser_);
        const bool keepAlive = parser->keep_alive();
        if (!keepAlive) closeAfter_ = true;
        HttpRequest& req = parser->request;
        const std::string& target = parser->target;
        std::string_view pathPart = target;
        if (pathPart.rfind("http://", 0) == 0 || pathPart.rfind("https://", 0) == 0) {
            const auto slash = pathPart.find('/', pathPart.find("//") + 2);
            pathPart = slash == std::string_view::npos ? std::string_view("/") : pathPart.substr(slash);
        }
        const auto q = pathPart.find('?');
        // Split at '?' before decoding, so an encoded "%3F" stays part of the path and does not
        // start a query.
        req.path = DecodePath(pathPart.substr(0, q));
        if (q != std::string_view::npos) req.rawQuery = std::string(pathPart.substr(q + 1));
        req.query = ParseUrlEncoded(req.rawQuery);
        if (Lower(req.Header("content-type").value_or("")).rfind("application/x-www-form-urlencoded", 0) == 0)
            req.form = ParseUrlEncoded(req.body);
        req.peer = peer_;
        req.tls = kTls;
        // These headers are believed only where Accept found a loopback peer and the limits allow
        // it; other clients could write anything into them. `peer_` keeps the socket's address, so
        // the connection caps are not affected.
        if (trustForwarded_) {
            if (auto forwarded = req.Header("x-forwarded-for")) {
                // The proxy appends the address it saw last.
                std::string last = forwarded->substr(forwarded->rfind(',') == std::string::npos ? 0 : forwarded->rfind(',') + 1);
                // The last entry is trimmed on both sides; one made of blanks becomes empty. Text
                // that does not parse as an address leaves the peer as it was.
                last.erase(0, last.find_first_not_of(" \t"));
                last.erase(last.find_last_not_of(" \t") + 1);
                ErrorCode bad;
                asio::ip::make_address(last, bad);
                if (!bad) req.peer = last;
            }
            if (auto proto = req.Header("x-forwarded-proto")) req.tls = Lower(*proto) == "https";
        }
        // The router still sees HEAD as the method; the body is dropped later, in Write.
        const bool head = req.method == "HEAD";
        auto self = this->shared_from_this();
        // Handlers run on a worker, so a slow one does not hold up the loop threads. No read is
        // pending meanwhile: the connection's next request is not parsed until this answer is out.
        server_.workers.Post([self, parser, head] {
            auto res = std::make_shared<HttpResponse>();
            const HttpRequest& request = parser->request;
            const HttpHandler* handler = nullptr;
            switch (self->server_.router.Find(request.method, request.path, &handler)) {
                case Router::Match::Found:
                    try {
                        (*handler)(request, *res);
                    } catch (const std::exception& e) {
                        // The exception's text goes to the log only. The client gets a fresh plain
                        // 500, without headers or body the handler had already set.
                        LogError(kTag, request.method + " " + request.path + " from " + request.peer +
                                           " failed: " + e.what());
                        *res = HttpResponse();
                        res->status = 500;
                        res->SetContent("Internal Server Error\n", "text/plain; charset=utf-8");
                    }
                    // An error status the handler chose itself gets no line here.
                    if (res->status < 400)
                        LogInfo(kTag, request.method + " " + request.path + " " + std::to_string(res->status));
                    break;
                case Router::Match::NoPath:
                    LogWarning(kTag, request.method + " " + request.path + " from " + request.peer +
                                         " refused: no such address (404)");
                    res->status = 404;
                    res->SetContent("Not Found\n", "text/plain; charset=utf-8");
                    break;
                case Router::Match::WrongMethod:
                    LogWarning(kTag, request.method + " " + request.path + " from " + request.peer +
                                         " refused: method not allowed (405)");
                    res->status = 405;
                    res->SetContent("Method Not Allowed\n", "text/plain; charset=utf-8");
                    break;
            }
            // The body budget comes back when this job (and with it the parser) is gone.
            asio::post(self->stream_.get_executor(), [self, res, head] { self->Write(res, head); });
        });
    }

    void Write(std::shared_ptr<HttpResponse> res, bool head) {
        // The connection may have closed while the handler ran; the answer is then dropped.
        if (state_ == State::Closed) return;
        state_ = State::Writing;
        // Decided before the head is built, because the Connection header must announce what
        // Finished will do.
        const bool keepAlive = !closeAfter_ && !server_.stopping;
        const bool chunked = static_cast<bool>(res->stream) && !head;
        // For HEAD a fixed body still gives its real length here, though the line below leaves the
        // body out.
        auto out = std::make_shared<std::string>(HeadBlock(*res, chunked, res->stream ? 0 : res->body.size(), keepAlive));
        if (!head && !chunked) *out += res->body;
        if (!keepAlive) closeAfter_ = true;
        beast::get_lowest_layer(stream_).expires_after(server_.limits.writeDeadline);
        asio::async_write(stream_, asio::buffer(*out),
                          [self = this->shared_from_this(), out, res, chunked](const ErrorCode& ec, std::size_t) {
                              if (ec) return self->Close();
                              if (chunked) return self->NextChunk(res);
                              self->Finished();
                          });
    }

    // The producer runs on a worker; each piece is written before the next is asked for.
    void NextChunk(std::shared_ptr<HttpResponse> res) {
        auto self = this->shared_from_this();
        server_.workers.Post([self, res] {
            auto piece = std::make_shared<std::string>();
            bool more = false;
            try {
                more = res->stream(*piece);
            } catch (const std::exception& e) {
                LogError(kTag, std::string("a streamed answer failed: ") + e.what());
                // The status line has already gone out, so a 500 is no longer possible. Closing
                // without the final zero chunk lets the client see that the answer is incomplete.
                asio::post(self->stream_.get_executor(), [self] { self->Close(); });
                return;
            }
            asio::post(self->stream_.get_executor(), [self, res, piece, more] {
                // Closed meanwhile: returning here ends the chain, and the producer is not asked
                // again.
                if (self->state_ == State::Closed) return;
                // An empty piece must not become a chunk, since size 0 ends the body. Empty with
                // more to come asks the producer again without a write; "hello" as the last piece
                // goes out as "5\r\nhello\r\n0\r\n\r\n".
                auto out = std::make_shared<std::string>(piece->empty() ? std::string() : ChunkOf(*piece));
                if (!more) *out += "0\r\n\r\n";
                if (out->empty()) return self->NextChunk(res);
                // Renewed for each piece, so a long stream may take any time in total as long as
                // each write finishes within the deadline.
                beast::get_lowest_layer(self->stream_).expires_after(self->server_.limits.writeDeadline);
                asio::async_write(self->stream_, asio::buffer(*out), [self, res, out, more](const ErrorCode& ec, std::size_t) {
                    if (ec) return self->Close();
                    if (more) return self->NextChunk(res);
                    self->Finished();
                });
            });
        });
    }

    void Finished() {
        // Lingering works on the bare socket, so TLS connections close directly, and so does
        // everything during a stop.
        if (refused_ && !kTls && !server_.stopping) return Linger();
        if (closeAfter_ || server_.stopping) return Close();
        ReadHeader();
    }

    // After refusing a request whose body is still coming, read and drop a
    // little of it before closing: closing at once would reset the
    // connection, and the client would lose the answer that says why.
    void Linger() {
        auto& socket = beast::get_lowest_layer(stream_).socket();
        ErrorCode ignored;
        // Ends our sending side, so the client sees the end of the answer while its own data can
        // still be read.
        socket.shutdown(tcp::socket::shutdown_send, ignored);
        // Set once and not renewed in Drain: two seconds for the whole drain.
        beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(2));
        Drain(std::make_shared<std::array<char, 16384>>(), 0);
    }
    void Drain(std::shared_ptr<std::array<char, 16384>> scratch, std::size_t dropped) {
        beast::get_lowest_layer(stream_).async_read_some(
            asio::buffer(*scratch), [self = this->shared_from_this(), scratch, dropped](const ErrorCode& ec, std::size_t n) {
                // The second bound is on volume: more than 16 MiB dropped (16 << 20 = 16777216
                // bytes) closes the connection before the time is up.
                if (ec || dropped + n > (16u << 20)) return self->Close();
                self->Drain(scratch, dropped + n);
            });
    }

    void Close() {
        if (state_ == State::Closed) return;
        // Set first, so that handlers of the operations cut off below see a closed session and
        // stay quiet, and a second call does nothing. The object itself goes later, with the last
        // of those handlers.
        state_ = State::Closed;
        deadline_.cancel();
        ErrorCode ignored;
        auto& socket = beast::get_lowest_layer(stream_).socket();
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

    Impl& server_;
    std::string peer_;
    bool trustForwarded_;
    // Must stay before `deadline_`: the constructor builds the timer from this stream's executor,
    // and members are initialised in order of declaration.
    Stream stream_;
    beast::flat_buffer buffer_;
    std::shared_ptr<RequestParser> parser_;
    asio::steady_timer deadline_;
    unsigned deadlineRound_ = 0;
    bool deadlinePassed_ = false;
    State state_ = State::Header;
    // Once set it stays set; the connection takes no further request after the current one.
    bool closeAfter_ = false;
    bool refused_ = false;
};

}  // namespace

void HttpServer::Impl::Accept(std::size_t index) {
    tcp::acceptor& acceptor = *acceptors[index];
    // Each new socket gets its own strand, so handlers of one connection do not overlap although
    // several threads run the loop.
    acceptor.async_accept(asio::make_strand(io), [this, index](const ErrorCode& ec, tcp::socket socket) {
        // Returning without calling Accept again is what ends the accept loop at stop.
        if (stopping || !acceptors[index]->is_open()) return;
        if (ec) {
            // Out of descriptors and the like: say so, keep accepting.
            LogWarning(kTag, "accept failed: " + ec.message());
        } else {
            ErrorCode e;
            // Fails when the client has already gone. Such connections all count as the one peer
            // "unknown" and are not trusted as a proxy.
            const auto remote = socket.remote_endpoint(e);
            std::string peer = e ? std::string("unknown") : remote.address().to_string();
            // Drops the 7 characters of the mapped-address prefix, so an IPv4 client has the same
            // name, and the same count, on IPv4 and IPv6 listeners.
            if (peer.rfind("::ffff:", 0) == 0) peer.erase(0, 7);
            if (Admit(peer)) {
                // Answers go out in one or a few writes: never held back waiting for an ACK.
                socket.set_option(tcp::no_delay(true), e);
                const bool trust = limits.trustLoopbackProxy && !e && IsLoopback(remote.address());
                if (tlsContexts[index]) {
                    auto s = std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(
                        *this, peer, trust, std::move(socket), *tlsContexts[index]);
                    // `s` goes out of scope right after this. The operation Begin started keeps
                    // the session alive; if Begin closed it instead, it is destroyed here.
                    s->Begin();
                } else {
                    auto s = std::make_shared<Session<beast::tcp_stream>>(*this, peer, trust, std::move(socket));
                    s->Begin();
                }
            } else {
                socket.close(e);
            }
        }
        // One accept is outstanding per listener; the next is armed after success, refusal or
        // error alike.
        Accept(index);
    });
}

HttpServer::HttpServer(const Router& router, HttpLimits limits) : impl_(std::make_unique<Impl>(router, limits)) {}
// Does nothing when Stop already ran or Start was never called.
HttpServer::~HttpServer() { Stop(std::chrono::milliseconds(0)); }

// Call before Start, which begins accepting on the listeners present at that moment. `port` goes
// both ways: 0 lets the system choose, and the port really bound is written back. On failure
// nothing is added and `error` says why.
bool HttpServer::Listen(const std::string& host, int& port, const HttpTlsFiles* tls, std::string& error) {
    Impl& s = *impl_;
    std::shared_ptr<asio::ssl::context> context;
    if (tls) {
        context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
        SSL_CTX* ctx = context->native_handle();
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
        // These OpenSSL calls return 1 on success, and the chain stops at the first failure. The
        // last call checks that the private key belongs to the certificate.
        if (SSL_CTX_set_cipher_list(ctx, kTls12Ciphers) != 1 ||
            SSL_CTX_use_certificate_chain_file(ctx, tls->certificateChain.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx, tls->privateKey.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(ctx) != 1) {
            error = "the TLS listener cannot load '" + tls->certificateChain + "'";
            return false;
        }
    }
    ErrorCode ec;
    // Takes numeric addresses only; host names are not looked up.
    const auto address = asio::ip::make_address(host, ec);
    if (ec) {
        error = "'" + host + "' is not an IP address";
        return false;
    }
    // The acceptor has its own strand; Stop posts the close there, so it cannot run at the same
    // time as an accept handler.
    auto acceptor = std::make_unique<tcp::acceptor>(asio::make_strand(s.io));
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    acceptor->open(endpoint.protocol(), ec);
    // Address reuse only, never port sharing: a second service on the same
    // port must fail, not silently take half the requests.
    if (!ec) acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor->bind(endpoint, ec);
    if (!ec) acceptor->listen(s.limits.backlog, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    port = acceptor->local_endpoint().port();
    // Both lists grow together, a null context for a plain listener, because Accept uses one index
    // for both.
    s.acceptors.push_back(std::move(acceptor));
    s.tlsContexts.push_back(std::move(context));
    return true;
}

void HttpServer::Start() {
    Impl& s = *impl_;
    if (s.started) return;
    s.started = true;
    // Workers come first, so the first request finds a thread. The work guard must be in place
    // before the loop threads start, or run() could return for lack of work.
    s.workers.Start(s.limits.workers);
    s.keepRunning.emplace(s.io.get_executor());
    for (std::size_t i = 0; i < s.acceptors.size(); ++i) s.Accept(i);
    for (int i = 0; i < std::max(1, s.limits.ioThreads); ++i) s.ioThreads.emplace_back([&s] { s.io.run(); });
}

void HttpServer::Stop(std::chrono::milliseconds grace) {
    Impl& s = *impl_;
    // The exchange lets one caller through and sets the flag before the sessions are collected, as
    // Begin relies on.
    if (!s.started || s.stopping.exchange(true)) return;
    for (auto& acceptor : s.acceptors)
        asio::post(acceptor->get_executor(), [a = acceptor.get()] {
            ErrorCode ignored;
            a->close(ignored);
        });
    // Taken out under the lock, told and dropped outside it: the last reference
    // to a session may be this one, and its destructor takes the lock again.
    std::vector<std::shared_ptr<Impl::SessionBase>> open;
    {
        std::lock_guard lock(s.sessionsMutex);
        for (auto& [raw, weak] : s.sessions)
            if (auto session = weak.lock()) open.push_back(std::move(session));
    }
    // Idle connections close at once; busy ones get the grace period to send their answer. With a
    // grace of 0 the loop below does not wait at all.
    for (auto& session : open) session->PostShutdown();
    open.clear();
    const auto until = std::chrono::steady_clock::now() + grace;
    while (s.Open() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (s.Open() > 0) LogWarning(kTag, std::to_string(s.Open()) + " connections still open at stop; closed");
    s.keepRunning.reset();
    // The loop threads return without running what is still queued.
    s.io.stop();
    {
        // The fold timers will not fire any more, so refusals still held are logged here.
        std::lock_guard lock(s.sessionsMutex);
        s.FlushRefusals(s.foldedAll);
        s.FlushRefusals(s.foldedPeer);
    }
    // Loop threads are joined before the workers stop, since they are the ones that post jobs.
    // Jobs still queued run to their end, but their answers land in a stopped loop and are not
    // sent.
    for (auto& t : s.ioThreads) t.join();
    s.ioThreads.clear();
    s.workers.Stop();
    // Sessions still held by unrun handlers go with the io_context's queue.
    s.io.restart();
    {
        std::lock_guard lock(s.sessionsMutex);
        // Sessions destroyed later still call Leave; it finds no entry to erase and only lowers
        // the counts.
        s.sessions.clear();
    }
    s.acceptors.clear();
}

std::size_t HttpServer::openConnections() const { return impl_->Open(); }

}  // namespace bv::service
