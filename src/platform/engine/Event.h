#pragma once
// A plain subscriber list raised synchronously, like a C# event. Subscribing
// twice means being called twice. Subscribers may subscribe or unsubscribe
// while the event is being raised: additions are called from the next raise,
// removals take effect at once.
#include <cstdint>
#include <functional>
#include <vector>

namespace bv {

template <class... Args>
class Event {
public:
    using Token = uint64_t;

    // `owner` lets a subscriber drop all its handlers at once (UnsubscribeAll).
    Token Subscribe(std::function<void(Args...)> fn, const void* owner = nullptr) {
        Token t = ++lastToken_;
        entries_.push_back({t, owner, std::move(fn)});
        return t;
    }
    void Unsubscribe(Token token) {
        for (auto& e : entries_)
            if (e.token == token) { e.fn = nullptr; break; }
        if (depth_ == 0) Compact();
    }
    void UnsubscribeAll(const void* owner) {
        for (auto& e : entries_)
            if (e.owner == owner) e.fn = nullptr;
        if (depth_ == 0) Compact();
    }
    void Clear() {
        for (auto& e : entries_) e.fn = nullptr;
        if (depth_ == 0) Compact();
    }

    void Raise(Args... args) {
        const size_t n = entries_.size();
        ++depth_;
        for (size_t i = 0; i < n; ++i) {
            // Copy: the handler may unsubscribe itself while running.
            if (entries_[i].fn) {
                auto fn = entries_[i].fn;
                fn(args...);
            }
        }
        if (--depth_ == 0) Compact();
    }

    int SubscriberCount() const {
        int n = 0;
        for (auto& e : entries_) n += e.fn ? 1 : 0;
        return n;
    }

private:
    struct Entry {
        Token token;
        const void* owner;
        std::function<void(Args...)> fn;
    };
    void Compact() {
        std::erase_if(entries_, [](const Entry& e) { return !e.fn; });
    }
    std::vector<Entry> entries_;
    Token lastToken_ = 0;
    int depth_ = 0;
};

}  // namespace bv
