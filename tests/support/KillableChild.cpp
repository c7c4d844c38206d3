/*
 * Forks a child that writes one int to a pipe for each finished step, while the parent reads them
 * with NextAck and picks the moment to call Kill. The destructor kills and reaps a child that is
 * still there.
 */
#include "support/KillableChild.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace bv::test {

KillableChild::KillableChild(const std::function<void(const Ack& ack)>& body) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        close(fds[0]);
        body([fd = fds[1]](int value) {
            if (write(fd, &value, sizeof value) != sizeof value) _exit(3);
        });
        _exit(0);
    }
    // While the parent held its own copy of the write end, the pipe would never reach end of file,
    // and NextAck would block after the child's death.
    close(fds[1]);
    readFd_ = fds[0];
}

KillableChild::~KillableChild() {
    if (pid_ > 0) Kill();
    close(readFd_);
}

std::optional<int> KillableChild::NextAck() {
    int value = 0;
    std::size_t got = 0;
    while (got < sizeof value) {
        ssize_t n = read(readFd_, reinterpret_cast<char*>(&value) + got, sizeof value - got);
        if (n <= 0) return std::nullopt;
        got += static_cast<std::size_t>(n);
    }
    return value;
}

bool KillableChild::Kill() {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace bv::test
