#pragma once
// The game's web service as a real child process on 127.0.0.1: started with a
// data folder (and optionally fixed ports or a PostgreSQL connection), ready
// once it has printed its ready line; stopped with SIGTERM, or killed.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bv::test {

class ServiceProcess {
public:
    struct Config {
        std::filesystem::path dataDir;
        int port = 0;     // 0: any free port
        int tlsPort = 0;
        std::string postgres;
        std::vector<std::string> extraArgs;  // e.g. {"--analytics-rate", "2"}
    };

    ServiceProcess() = default;
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // Starts the service and waits (at most 20 s) for its ready line. False
    // when it exits or stays silent; what it printed is in readyLine().
    bool Start(const Config& config);
    bool Start(const std::filesystem::path& dataDir) { return Start(Config{dataDir, 0, 0, {}, {}}); }
    // SIGTERM and wait; true when it exited with code 0.
    bool Stop();
    void Kill();
    // SIGSTOP / SIGCONT: a service that hangs, with its connections open.
    void Pause();
    void Resume();
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    const std::string& readyLine() const { return ready_; }
    const std::string& httpBase() const { return http_; }    // "http://127.0.0.1:P"
    const std::string& httpsBase() const { return https_; }  // "https://127.0.0.1:Q"
    const std::filesystem::path& caFile() const { return ca_; }
    int port() const { return port_; }
    int tlsPort() const { return tlsPort_; }

    // Runs the service executable to its end with `args`; returns its exit code.
    static int RunToExit(const std::vector<std::string>& args);

private:
    pid_t pid_ = -1;
    std::string ready_, http_, https_;
    std::filesystem::path ca_;
    int port_ = 0, tlsPort_ = 0;
};

}  // namespace bv::test
