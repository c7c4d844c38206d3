// The web service under load, on loopback, printing FIGURE lines:
//   slow_clients_p99_ms              normal requests while 1,000 slow clients hold connections
//   hostile_peak_rss_mb              the service's peak RSS through 100 requests of maximal headers and bodies
//   ingest_events_per_s_sqlite       100-event batches into one process on SQLite
//   ingest_events_per_s_postgres_1   the same into one process on PostgreSQL, until folded into the rollups
//   ingest_events_per_s_postgres_4   the same through nginx into 4 processes on one PostgreSQL, until folded
//
//     build/service_load [--seconds S] [--only NAME] [--cores FIRST-LAST] [--service-cores K]
//
// Starts everything itself in temporary folders (scripts/service-cluster.sh
// for the 4-process run) and stops it at the end. The PostgreSQL runs print,
// on stderr, the cores each part used (load generator, nginx, each service,
// PostgreSQL) and the machine's load. With --cores, those runs give each part
// cores of its own out of FIRST-LAST, as separate machines would: the load
// generator, nginx and PostgreSQL theirs, and every service process the same
// share (the one-process run too), so the ratio compares like with like.
// --service-cores K gives each service process exactly K of them (the rest
// go to PostgreSQL), as a deployment with a bigger database machine would.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>
#include <libpq-fe.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/PostgresServer.h"
#include "support/ServiceProcess.h"
#include "support/TempDataDir.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
double gSeconds = 5.0;

void Figure(const char* name, double value) {
    std::printf("FIGURE %s %.1f\n", name, value);
    std::fflush(stdout);
}

// A socket from 127.0.0.X: slow clients come from many addresses, as on the
// internet (all of 127/8 is this machine).
int ConnectFrom(int port, int lastByte) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(0x7f000000u | static_cast<unsigned>(lastByte));
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

long PeakRssKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// ---- who uses the cores: CPU time of process trees, and pinning them ----

struct CoreSet {
    std::vector<int> cores;
    std::string Text() const {
        if (cores.empty()) return "any";
        return std::to_string(cores.front()) + "-" + std::to_string(cores.back());
    }
};
std::vector<int> gCores;  // --cores; empty: nothing pinned
int gServiceCores = 0;    // --service-cores; 0: an equal share of what is left

std::vector<pid_t> Children(pid_t parent) {
    std::vector<pid_t> out;
    DIR* d = ::opendir("/proc");
    if (!d) return out;
    while (dirent* e = ::readdir(d)) {
        const pid_t pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        std::getline(in, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent) out.push_back(pid);
    }
    ::closedir(d);
    return out;
}

std::vector<pid_t> Tree(pid_t root) {
    std::vector<pid_t> all{root};
    for (std::size_t i = 0; i < all.size(); ++i)
        for (pid_t c : Children(all[i])) all.push_back(c);
    return all;
}

// User + system seconds of a process (all its threads), 0 once it is gone.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i == 14 || i == 15) ticks += std::atof(field.c_str());
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Every thread of every process of the tree onto `cores` (its children made later inherit it).
void Pin(pid_t root, const CoreSet& set) {
    if (set.cores.empty()) return;
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (int c : set.cores) CPU_SET(c, &mask);
    for (pid_t pid : Tree(root)) {
        DIR* d = ::opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
        if (!d) continue;
        while (dirent* e = ::readdir(d))
            if (const pid_t tid = std::atoi(e->d_name); tid > 0) ::sched_setaffinity(tid, sizeof mask, &mask);
        ::closedir(d);
    }
}

// The parts of one run, each a process tree, and the CPU they used during it.
class CpuWatch {
public:
    void Add(std::string name, pid_t root) { parts_.push_back({std::move(name), root, {}}); }
    void Begin() {
        for (auto& p : parts_) p.start = Sum(p.root);
        self_ = SelfSeconds();
        t0_ = Clock::now();
        std::ifstream("/proc/loadavg") >> load_;
    }
    void Report(const char* run) {
        const double wall = std::chrono::duration<double>(Clock::now() - t0_).count();
        std::string line = std::string(run) + ": cores used: load generator " + Fixed((SelfSeconds() - self_) / wall);
        for (auto& p : parts_) {
            double now = 0;
            for (const auto& [pid, s] : Snapshot(p.root)) now += s - (p.start.count(pid) ? p.start.at(pid) : 0.0);
            line += ", " + p.name + " " + Fixed(now / wall);
        }
        std::fprintf(stderr, "%s (load average %.1f at the start)\n", line.c_str(), load_);
    }

private:
    using Seconds = std::map<pid_t, double>;
    struct Part {
        std::string name;
        pid_t root;
        Seconds start;
    };
    static Seconds Snapshot(pid_t root) {
        Seconds s;
        for (pid_t pid : Tree(root)) s[pid] = CpuSeconds(pid);
        return s;
    }
    static Seconds Sum(pid_t root) { return Snapshot(root); }
    static double SelfSeconds() {
        rusage u{};
        ::getrusage(RUSAGE_SELF, &u);
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    }
    static std::string Fixed(double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.2f", v);
        return b;
    }
    std::vector<Part> parts_;
    double self_ = 0;
    double load_ = 0;
    Clock::time_point t0_;
};

// --cores split between the parts of the PostgreSQL runs: the load
// generator, nginx and PostgreSQL get theirs, each of 4 service processes an equal share.
struct Layout {
    CoreSet generator, nginx, postgres;
    std::vector<CoreSet> services;
};
Layout MakeLayout() {
    Layout l;
    if (gCores.empty()) {
        l.services.resize(4);
        return l;
    }
    // Of 11 cores: one for each service, one for nginx, one for the load
    // generator (it needs a tenth of one), the rest (5) for PostgreSQL, which
    // does most of the work per event.
    const std::size_t n = gCores.size();
    const std::size_t perService =
        gServiceCores > 0 ? static_cast<std::size_t>(gServiceCores) : std::max<std::size_t>(1, (n - 7) / 4);
    std::size_t at = 0;
    auto take = [&](std::size_t k) {
        CoreSet s;
        for (std::size_t i = 0; i < k && at < n; ++i) s.cores.push_back(gCores[at++]);
        return s;
    };
    for (int i = 0; i < 4; ++i) l.services.push_back(take(perService));
    l.nginx = take(1);
    l.generator = take(1);
    l.postgres = take(n - at);
    return l;
}

void PinSelf(const CoreSet& set) {
    if (set.cores.empty()) return;
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (int c : set.cores) CPU_SET(c, &mask);
    ::sched_setaffinity(0, sizeof mask, &mask);  // threads started after this inherit it
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

void SlowClients() {
    bv::test::TempDataDir dir;
    bv::test::ServiceProcess service;
    if (!service.Start({dir.path(), 0, 0, {}, {"--analytics-rate", "0", "--feedback-rate", "0"}})) {
        std::fprintf(stderr, "service did not start\n");
        return;
    }
    // 1,000 connections that send one header line every 2 s, from 100 addresses.
    std::vector<int> slow;
    for (int i = 0; i < 1000; ++i) {
        const int fd = ConnectFrom(service.port(), 2 + i % 100);
        if (fd < 0) continue;
        const std::string start = "GET /remote-settings HTTP/1.1\r\nHost: x\r\n";
        ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
        slow.push_back(fd);
    }
    std::atomic<bool> done{false};
    std::thread dribble([&] {
        while (!done) {
            for (int fd : slow) ::send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL | MSG_DONTWAIT);
            for (int i = 0; i < 20 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<double> latencies;
    std::mutex m;
    std::vector<std::thread> askers;
    const auto until = Clock::now() + std::chrono::duration<double>(std::min(gSeconds, 8.0));
    for (int t = 0; t < 4; ++t)
        askers.emplace_back([&] {
            while (Clock::now() < until) {
                httplib::Client c("127.0.0.1", service.port());  // a new connection each time, as a game's would be
                c.set_connection_timeout(10);
                c.set_read_timeout(10);
                const auto t0 = Clock::now();
                auto r = c.Get("/remote-settings");
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                std::lock_guard lock(m);
                latencies.push_back(r && r->status == 200 ? ms : 10000.0);
            }
        });
    for (auto& a : askers) a.join();
    done = true;
    dribble.join();
    std::fprintf(stderr, "slow clients held: %zu, requests: %zu, p50 %.2f ms\n", slow.size(), latencies.size(),
                 Percentile(latencies, 0.5));
    Figure("slow_clients_p99_ms", Percentile(latencies, 0.99));
    for (int fd : slow) ::close(fd);
    // SIGTERM with slow clients: stops within the 5 s it promises.
    for (int i = 0; i < 100; ++i) {
        const int fd = ConnectFrom(service.port(), 2 + i);
        if (fd >= 0) {
            ::send(fd, "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL);
            slow.push_back(fd);
        }
    }
    const auto t0 = Clock::now();
    service.Stop();
    std::fprintf(stderr, "stop with 100 slow clients took %.0f ms\n",
                 std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
}

void Hostile() {
    bv::test::TempDataDir dir;
    bv::test::ServiceProcess service;
    if (!service.Start({dir.path(), 0, 0, {}, {"--analytics-rate", "0"}})) return;
    const pid_t pid = service.pid();
    // Maximal headers (just under the caps) and maximal bodies: half a valid
    // 1,000-event batch at the largest sizes, half junk of the largest size.
    std::string headers;
    for (int i = 0; i < 60; ++i) headers += "X-H" + std::to_string(i) + ": " + std::string(240, 'h') + "\r\n";
    Json events = Json::array();
    for (int i = 0; i < 1000; ++i)
        events.push_back({{"seq", i}, {"t", std::string(64, '9')}, {"event", std::string(128, 'e')},
                          {"params", {{"text", std::string(4080, 'p')}}}});
    const std::string valid = Json({{"stream", "hostile0"}, {"events", events}}).dump();
    const std::string junk(8u << 20, '[');
    std::vector<std::thread> clients;
    std::mutex m;
    std::map<int, int> statuses;
    for (int i = 0; i < 100; ++i)
        clients.emplace_back([&, i] {
            const int fd = ConnectFrom(service.port(), 2 + i);
            if (fd < 0) return;
            const std::string& body = i % 2 ? valid : junk;
            std::string head = "POST /analytics/batch HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n" +
                               headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
            ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
            std::size_t sent = 0;
            while (sent < body.size()) {
                const ssize_t n = ::send(fd, body.data() + sent, body.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            char buf[64] = {};
            const int status = ::recv(fd, buf, sizeof buf - 1, 0) > 12 ? std::atoi(buf + 9) : 0;
            std::lock_guard lock(m);
            ++statuses[status];
            ::close(fd);
        });
    for (auto& c : clients) c.join();
    std::string summary;
    for (const auto& [status, n] : statuses) summary += " " + std::to_string(n) + " x " + std::to_string(status);
    std::fprintf(stderr, "hostile requests answered:%s\n", summary.c_str());
    Figure("hostile_peak_rss_mb", static_cast<double>(PeakRssKb(pid)) / 1024.0);
    service.Stop();
}

// Clients posting 100-event batches as fast as the service takes them.
double Ingest(const std::string& host, int port, int clients, int perBatch = 100, double* batchesPerSecond = nullptr,
              double* acceptedOut = nullptr) {
    std::atomic<long> accepted{0};
    std::atomic<long> failed{0};
    std::atomic<long> batches{0};
    std::vector<std::thread> threads;
    const auto until = Clock::now() + std::chrono::duration<double>(gSeconds);
    const auto t0 = Clock::now();
    for (int t = 0; t < clients; ++t)
        threads.emplace_back([&, t] {
            httplib::Client c(host, port);
            c.set_keep_alive(true);
            c.set_tcp_nodelay(true);  // as curl does: the header and the body are two writes
            c.set_read_timeout(30);
            const std::string stream = "ingest" + std::to_string(t) + std::to_string(std::rand() % 100000);
            std::int64_t seq = 0;
            while (Clock::now() < until) {
                // Written out by hand: the client must cost far less than the service.
                std::string body = "{\"stream\":\"" + stream + "\",\"events\":[";
                for (int i = 0; i < perBatch; ++i) {
                    if (i) body += ',';
                    body += "{\"seq\":" + std::to_string(seq++) +
                            ",\"t\":\"2026-12-24 10:00:00\",\"event\":\"game_win_level\",\"params\":{\"level_number\":" +
                            std::to_string(i) + ",\"star\":3,\"balls\":41}}";
                }
                body += "]}";
                auto r = c.Post("/analytics/batch", body, "application/json");
                if (r && r->status == 200) {
                    accepted += Json::parse(r->body)["accepted"].get<long>();
                    ++batches;
                } else {
                    ++failed;
                }
            }
        });
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (failed) std::fprintf(stderr, "  %ld batches failed\n", failed.load());
    if (batchesPerSecond) *batchesPerSecond = static_cast<double>(batches) / seconds;
    if (acceptedOut) *acceptedOut = static_cast<double>(accepted);
    return static_cast<double>(accepted) / seconds;
}

// Ingest on PostgreSQL as a sustained rate: the events taken, over the time
// until the services have also folded them into the console's rollups (what
// a run leaves queued would otherwise be paid for by the run after it).
double IngestAndFold(const std::string& connection, const char* run, const std::string& host, int port, int clients) {
    double accepted = 0;
    const auto t0 = Clock::now();
    const double taken = Ingest(host, port, clients, 100, nullptr, &accepted);
    const auto t1 = Clock::now();
    PGconn* c = PQconnectdb(connection.c_str());
    long left = -1;
    while (Clock::now() - t1 < std::chrono::seconds(120)) {
        PGresult* r = PQexec(c, "SELECT count(*) FROM console_fold_queue");
        left = PQresultStatus(r) == PGRES_TUPLES_OK ? std::atol(PQgetvalue(r, 0, 0)) : -1;
        PQclear(r);
        if (left == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    PQfinish(c);
    const double all = std::chrono::duration<double>(Clock::now() - t0).count();
    std::fprintf(stderr, "%s: %.0f events/s taken, all folded %.1f s after the last batch%s\n", run, taken,
                 std::chrono::duration<double>(Clock::now() - t1).count(), left == 0 ? "" : " (NOT all folded)");
    return accepted / all;
}

void IngestSqlite() {
    bv::test::TempDataDir dir;
    bv::test::ServiceProcess service;
    if (!service.Start({dir.path(), 0, 0, {}, {"--analytics-rate", "0"}})) return;
    Figure("ingest_events_per_s_sqlite", Ingest("127.0.0.1", service.port(), 8));
    service.Stop();
}

// Service options for the cluster's processes (BV_BENCH_SERVICE_ARGS, e.g.
// "--postgres-pool 2"), to try a setting without a rebuild.
std::string ClusterArgs() {
    const char* extra = std::getenv("BV_BENCH_SERVICE_ARGS");
    return extra && *extra ? std::string(" -- ") + extra : std::string();
}

void IngestPostgres() {
    bv::test::PostgresServer postgres;
    // A server sized for the load: WAL buffers that a burst of batches does not
    // fill before the WAL writer empties them (else every backend waits on
    // WALWrite), and no checkpoint within the run.
    postgres.settings = {"shared_buffers=512MB", "wal_buffers=64MB", "max_wal_size=8GB"};
    if (const char* extra = std::getenv("BV_BENCH_PG_SETTINGS")) {
        std::istringstream words(extra);
        for (std::string w; words >> w;) postgres.settings.push_back(w);
    }
    if (!postgres.Start() || !postgres.CreateDatabase("bv")) {
        std::fprintf(stderr, "PostgreSQL did not start: %s\n", postgres.error().c_str());
        return;
    }
    const Layout layout = MakeLayout();
    if (!gCores.empty())
        std::fprintf(stderr, "cores: load generator %s, nginx %s, postgresql %s, each service %zu\n",
                     layout.generator.Text().c_str(), layout.nginx.Text().c_str(), layout.postgres.Text().c_str(),
                     layout.services[0].cores.size());
    Pin(postgres.pid(), layout.postgres);
    PinSelf(layout.generator);
    {
        bv::test::TempDataDir dir;
        bv::test::ServiceProcess service;
        if (!service.Start({dir.path(), 0, 0, postgres.Connection("bv"), {"--analytics-rate", "0"}})) return;
        Pin(service.pid(), layout.services[0]);
        CpuWatch cpu;
        cpu.Add("service", service.pid());
        cpu.Add("postgresql", postgres.pid());
        cpu.Begin();
        Figure("ingest_events_per_s_postgres_1",
               IngestAndFold(postgres.Connection("bv"), "postgres_1", "127.0.0.1", service.port(), 8));
        cpu.Report("postgres_1");
        service.Stop();
    }
    bv::test::TempDataDir cluster;
    const std::string script = std::string(BV_SOURCE_DIR) + "/scripts/service-cluster.sh";
    const std::string start = script + " start --processes 4 --dir '" + cluster.path().string() + "' --postgres '" +
                              postgres.Connection("bv") + "' --exe '" + BV_SERVICE_EXE_PATH + "' --analytics-rate 0 --feedback-rate 0" + ClusterArgs();
    FILE* p = ::popen((start + " 2>&1").c_str(), "r");
    std::string out;
    char buf[512];
    while (p && std::fgets(buf, sizeof buf, p)) out += buf;
    if (p) ::pclose(p);
    const auto at = out.find("service-cluster ready ");
    if (at == std::string::npos) {
        std::fprintf(stderr, "cluster did not start: %s\n", out.c_str());
    } else {
        std::istringstream words(out.substr(at));
        std::string w1, w2, https, http;
        words >> w1 >> w2 >> https >> http;
        const int port = std::stoi(http.substr(http.rfind(':') + 1));
        std::vector<pid_t> pids;
        std::ifstream pidFile(cluster.path() / "pids");
        for (pid_t pid; pidFile >> pid;) pids.push_back(pid);
        CpuWatch cpu;
        for (std::size_t i = 0; i + 1 < pids.size() && i < layout.services.size(); ++i) {
            Pin(pids[i], layout.services[i]);
            cpu.Add("service " + std::to_string(i + 1), pids[i]);
        }
        if (!pids.empty()) {
            Pin(pids.back(), layout.nginx);
            cpu.Add("nginx", pids.back());
        }
        cpu.Add("postgresql", postgres.pid());
        cpu.Begin();
        // Plain HTTP to nginx: the figure is the services', not this client's TLS.
        Figure("ingest_events_per_s_postgres_4", IngestAndFold(postgres.Connection("bv"), "postgres_4", "127.0.0.1", port, 32));
        cpu.Report("postgres_4");
        // What a crowd of players sends: a batch of one or two events every ten seconds each.
        double batches = 0;
        Ingest("127.0.0.1", port, 64, 2, &batches);
        Figure("small_batches_per_s_postgres_4", batches);
    }
    std::system((script + " stop --dir '" + cluster.path().string() + "' > /dev/null").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--seconds") gSeconds = std::atof(argv[i + 1]);
        if (std::string(argv[i]) == "--only") only = argv[i + 1];
        if (std::string(argv[i]) == "--service-cores") gServiceCores = std::max(0, std::atoi(argv[i + 1]));
        if (std::string(argv[i]) == "--cores") {
            int first = 0, last = -1;
            if (std::sscanf(argv[i + 1], "%d-%d", &first, &last) == 2)
                for (int c = first; c <= last; ++c) gCores.push_back(c);
        }
    }
    // Room for the slow clients' sockets, on both ends (the service inherits it).
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    if (only.empty() || only == "slow") SlowClients();
    if (only.empty() || only == "hostile") Hostile();
    if (only.empty() || only == "sqlite") IngestSqlite();
    if (only.empty() || only == "postgres") IngestPostgres();
    return 0;
}
