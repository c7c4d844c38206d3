#pragma once
// A token bucket per peer: `burst` requests at once, then `perSecond` on
// average. IPv6 peers are counted by their /64 (one host usually owns a whole
// /64, so counting single addresses would be no limit at all).
//
//     RateLimiter feedback(1.0, 10.0);
//     if (int wait = feedback.Take(req.peer)) { ... answer 429 with Retry-After: wait ... }
//
// Thread-safe. Idle peers are forgotten once the table grows large, so a flood
// of addresses costs bounded memory.
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace bv::service {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    // perSecond <= 0: no limit.
    RateLimiter(double perSecond, double burst);

    // 0 when the request may go now (one token taken); otherwise the whole
    // seconds until it may (at least 1).
    int Take(std::string_view peer, Clock::time_point now = Clock::now());

    // The key a peer is counted under ("2001:db8:1:2::/64" for IPv6).
    static std::string PeerKey(std::string_view peer);

private:
    struct Bucket {
        double tokens = 0.0;
        Clock::time_point at;
    };
    static constexpr std::size_t kMaxPeers = 100000;

    double perSecond_;
    double burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace bv::service
