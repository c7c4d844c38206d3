#pragma once
// A forked child that runs `body` and reports progress as ints on a pipe, for
// tests that kill a writer with SIGKILL at a chosen moment. The child never
// returns into the test runner: it ends with _exit or by the parent's SIGKILL.
#include <functional>
#include <optional>
#include <sys/types.h>

namespace bv::test {

class KillableChild {
public:
    using Ack = std::function<void(int)>;

    // `body` runs in the child; it calls ack(n) after each step that is done.
    explicit KillableChild(const std::function<void(const Ack& ack)>& body);
    ~KillableChild();
    KillableChild(const KillableChild&) = delete;
    KillableChild& operator=(const KillableChild&) = delete;

    // The next acknowledgement, or nothing once the child is gone.
    std::optional<int> NextAck();
    // SIGKILL, then reap; true when the child died of that signal.
    bool Kill();

private:
    pid_t pid_ = -1;
    int readFd_ = -1;
};

}  // namespace bv::test
