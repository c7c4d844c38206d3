/*
 * Keeps one token bucket per peer key and refills it lazily, from the time since its last use, so
 * no timer runs. Take finds the key first, then trims the table, refills and spends under one
 * mutex.
 */
#include "routes/RateLimit.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bv::service {

// A burst below 1 could never hold a whole token, and every request would be refused.
RateLimiter::RateLimiter(double perSecond, double burst) : perSecond_(perSecond), burst_(std::max(1.0, burst)) {}

std::string RateLimiter::PeerKey(std::string_view peer) {
    const std::string text(peer);
    in6_addr v6{};
    if (text.find(':') == std::string::npos || inet_pton(AF_INET6, text.c_str(), &v6) != 1) return text;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) return text.substr(text.rfind(':') + 1);
    char out[64];
    std::snprintf(out, sizeof out, "%x:%x:%x:%x::/64", v6.s6_addr[0] << 8 | v6.s6_addr[1], v6.s6_addr[2] << 8 | v6.s6_addr[3],
                  v6.s6_addr[4] << 8 | v6.s6_addr[5], v6.s6_addr[6] << 8 | v6.s6_addr[7]);
    return out;
}

int RateLimiter::Take(std::string_view peer, Clock::time_point now) {
    if (perSecond_ <= 0.0) return 0;
    const std::string key = PeerKey(peer);
    std::lock_guard lock(mutex_);
    if (buckets_.size() >= kMaxPeers) {
        // Forget the peers whose buckets have refilled: they lose nothing.
        std::erase_if(buckets_, [&](const auto& entry) {
            const double seconds = std::chrono::duration<double>(now - entry.second.at).count();
            return entry.second.tokens + seconds * perSecond_ >= burst_;
        });
        if (buckets_.size() >= kMaxPeers) buckets_.clear();
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) {
        // `now` is read before the lock, so another thread may have stored a later time; a
        // negative span must not take tokens away.
        const double seconds = std::max(0.0, std::chrono::duration<double>(now - b.at).count());
        b.tokens = std::min(burst_, b.tokens + seconds * perSecond_);
        b.at = now;
    }
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return 0;
    }
    // With 0.25 tokens left and 0.5 per second, 0.75 / 0.5 = 1.5 is rounded up to 2.
    return std::max(1, static_cast<int>(std::ceil((1.0 - b.tokens) / perSecond_)));
}

}  // namespace bv::service
