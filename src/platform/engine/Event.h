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
        // While raising, the list being called must not move: newcomers wait apart.
        (depth_ > 0 ? pending_ : entries_).push_back({t, owner, std::move(fn)});
        return t;
    }
    void Unsubscribe(Token token) {
        Drop([token](const Entry& e) { return e.token == token; }, true);
    }
    void UnsubscribeAll(const void* owner) {
        Drop([owner](const Entry& e) { return e.owner == owner; }, false);
    }
    void Clear() {
        Drop([](const Entry&) { return true; }, false);
    }

    void Raise(Args... args) {
        const size_t n = entries_.size(), late = pending_.size();
        ++depth_;
        // Called in place, not copied (a copy of a handler with captures is a
        // heap allocation on every raise): a handler removed while the event
        // is raised is only marked, and goes at the end of the outermost raise.
        for (size_t i = 0; i < n; ++i)
            if (!entries_[i].dead && entries_[i].fn) entries_[i].fn(args...);
        // Those that joined during an outer raise, for a raise nested in it;
        // copied, as their own list may grow while they run.
        for (size_t i = 0; i < late; ++i)
            if (!pending_[i].dead && pending_[i].fn) {
                auto fn = pending_[i].fn;
                fn(args...);
            }
        if (--depth_ == 0) Compact();
    }

    // Room for `count` subscribers in all, made now (a level start) rather
    // than as they join mid-play.
    void Reserve(size_t count) {
        entries_.reserve(count);
        pending_.reserve(count);
    }

    int SubscriberCount() const {
        int n = 0;
        for (auto& e : entries_) n += !e.dead && e.fn ? 1 : 0;
        for (auto& e : pending_) n += !e.dead && e.fn ? 1 : 0;
        return n;
    }

private:
    struct Entry {
        Token token;
        const void* owner;
        std::function<void(Args...)> fn;
        bool dead = false;
    };
    template <class Match>
    void Drop(Match match, bool first) {
        for (auto* list : {&entries_, &pending_})
            for (auto& e : *list)
                if (!e.dead && match(e)) {
                    e.dead = true;
                    if (first) break;
                }
        if (depth_ == 0) Compact();
    }
    void Compact() {
        std::erase_if(entries_, [](const Entry& e) { return e.dead || !e.fn; });
        for (Entry& e : pending_)
            if (!e.dead && e.fn) entries_.push_back(std::move(e));
        pending_.clear();
    }
    std::vector<Entry> entries_;
    std::vector<Entry> pending_;  // subscribed during a raise, joining at its end
    Token lastToken_ = 0;
    int depth_ = 0;
};

}  // namespace bv
