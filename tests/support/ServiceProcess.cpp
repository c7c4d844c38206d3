/*
 * Controls the web service as a child process. Start forks it with a pipe as its standard output
 * and reads until a full line arrives, then takes the base addresses, ports and authority file
 * from that line. The other methods steer the child by signals through pid_, which is -1 whenever
 * there is no child left to signal or reap.
 */
#include "support/ServiceProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

namespace bv::test {
namespace {

// Returns only in the parent, with the child's pid or -1; the child either becomes the service or
// exits with 127. A negative stdoutFd leaves standard output as it is.
pid_t Spawn(const std::vector<std::string>& args, int stdoutFd) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (stdoutFd >= 0) dup2(stdoutFd, STDOUT_FILENO);
    // The service's log lines would drown the test output; keep them only when asked.
    if (!std::getenv("BV_SERVICE_LOG")) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
    }
    std::vector<char*> argv;
    std::string exe = BV_SERVICE_EXE_PATH;
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
}

int PortOf(const std::string& base) { return std::stoi(base.substr(base.rfind(':') + 1)); }

}  // namespace

ServiceProcess::~ServiceProcess() {
    if (pid_ > 0) Kill();
}

bool ServiceProcess::Start(const Config& config) {
    std::vector<std::string> args = {"--listen", "127.0.0.1:" + std::to_string(config.port), "--tls-listen",
                                     "127.0.0.1:" + std::to_string(config.tlsPort), "--data-dir",
                                     config.dataDir.string()};
    if (!config.postgres.empty()) {
        args.push_back("--postgres");
        args.push_back(config.postgres);
    }
    args.insert(args.end(), config.extraArgs.begin(), config.extraArgs.end());
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_ = Spawn(args, fds[1]);
    // The parent's copy of the write end must go, or read would never report the end of output
    // when the child exits early.
    close(fds[1]);
    ready_.clear();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ready_.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
        pollfd p{fds[0], POLLIN, 0};
        // The short timeout brings the loop back to its deadline check while the service is
        // silent.
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[512];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        ready_.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    std::istringstream words(ready_);
    std::string w1, w2;
    words >> w1 >> w2 >> http_ >> https_;
    std::string word;
    while (words >> word)
        if (word.rfind("ca=", 0) == 0) ca_ = word.substr(3);
    // The ports are parsed only after this check, so PortOf gets real base addresses.
    if (w2 != "ready" || http_.rfind("http://", 0) != 0 || https_.rfind("https://", 0) != 0) {
        Kill();
        return false;
    }
    port_ = PortOf(http_);
    tlsPort_ = PortOf(https_);
    return true;
}

bool ServiceProcess::Stop() {
    if (pid_ <= 0) return false;
    // A paused process would not act on SIGTERM until it is continued.
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void ServiceProcess::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void ServiceProcess::Pause() {
    if (pid_ > 0) kill(pid_, SIGSTOP);
}

void ServiceProcess::Resume() {
    if (pid_ > 0) kill(pid_, SIGCONT);
}

int ServiceProcess::RunToExit(const std::vector<std::string>& args) {
    const pid_t pid = Spawn(args, -1);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace bv::test
