#pragma once
// A throwaway PostgreSQL server for one test: initdb into a temporary folder,
// postgres on a free 127.0.0.1 port (its socket in that folder too), removed
// with the folder afterwards. Uses the binaries of Debian's postgresql package
// (or initdb on the PATH). PostgreSQL refuses to run as root, so under root the
// two programs run as the "postgres" user the package creates.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bv::test {

class PostgresServer {
public:
    PostgresServer() = default;
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // The folder holding initdb and postgres, or empty when not installed.
    static std::filesystem::path FindBinaries();

    // Creates and starts the server; false with a reason in error().
    bool Start();
    void Stop();
    // Stops the server and starts it again on the same port and data: the
    // connections of its clients are cut. crash: an immediate shutdown, as a
    // crash would leave it (the start replays the WAL).
    bool Restart(bool crash = false);

    // A libpq connection string for database `name` (created with CreateDatabase).
    std::string Connection(const std::string& name = "postgres") const;
    bool CreateDatabase(const std::string& name);
    const std::string& error() const { return error_; }
    // The postmaster (its backends are its children); -1 when not running.
    pid_t pid() const { return pid_; }

    // More "name=value" server settings, taken at the next Start or Restart.
    std::vector<std::string> settings;

private:
    bool Launch();

    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string error_;
};

}  // namespace bv::test
