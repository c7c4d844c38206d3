// The cluster under fire: scripts/service-cluster.sh (nginx + N service
// processes + one PostgreSQL, run durable: fsync and synchronous commits on),
// players uploading batches through nginx the way the game does (a batch is
// sent again until it is answered 200, and now and then once more after, as a
// lost answer would make it), while random service processes are SIGKILLed
// and brought back on their port, and the database is restarted, cleanly and
// as a crash. At the end it checks, straight from the events table, that
// every acknowledged event is stored exactly once and that the console's
// rollups (folded by the services meanwhile, folds killed midway included)
// agree with the events.
//
//     build/kill_campaign [--kills 50] [--restarts 4] [--processes 4] [--players 12]
//
// Prints FIGURE lines (kills, database restarts, events, lost, extra rows,
// rollup mismatches) and exits non-zero when anything was lost, doubled or
// miscounted. Takes about a minute; not part of the test run.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>
#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/PostgresServer.h"
#include "support/ServiceProcess.h"
#include "support/TempDataDir.h"

namespace {

using Clock = std::chrono::steady_clock;

void Figure(const char* name, double value) {
    std::printf("FIGURE %s %.0f\n", name, value);
    std::fflush(stdout);
}

std::string RunScript(const std::string& command) {
    std::string out;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    char buf[512];
    while (p && std::fgets(buf, sizeof buf, p)) out += buf;
    if (p) ::pclose(p);
    return out;
}

// One player's install: its stream, the events it has had acknowledged.
struct Player {
    std::string stream;
    std::int64_t acked = 0;  // seqs 0..acked-1 are stored (answered 200)
    long retries = 0;
};

// The event the player makes as its seq-th: a level started, then won or
// lost, a continue now and then; a minute apart, with a long pause every 60.
std::string EventJson(std::int64_t seq) {
    const int level = 1 + static_cast<int>(seq / 3) % 40;
    const char* names[] = {"game_play_level", "game_win_level", "game_lose_level"};
    const char* name = seq % 29 == 5 ? "watch_video" : names[seq % 3];
    const std::int64_t minutes = seq + (seq / 60) * 45;
    static const std::time_t start = [] {
        std::tm base{};
        base.tm_year = 2026 - 1900;
        base.tm_mon = 11;
        base.tm_mday = 20;
        return ::timegm(&base);
    }();
    const std::time_t when = start + static_cast<std::time_t>(minutes) * 60;
    std::tm parts{};
    ::gmtime_r(&when, &parts);
    char t[32];
    std::strftime(t, sizeof t, "%Y-%m-%d %H:%M:%S", &parts);
    std::string e = "{\"seq\":" + std::to_string(seq) + ",\"t\":\"" + t + "\",\"event\":\"" + name + "\"";
    if (std::string(name) != "watch_video") e += ",\"params\":{\"level_number\":" + std::to_string(level) + "}";
    return e + "}";
}

class Db {
public:
    explicit Db(const std::string& conn) : c_(PQconnectdb(conn.c_str())) {}
    ~Db() { PQfinish(c_); }
    bool ok() const { return PQstatus(c_) == CONNECTION_OK; }
    // Rows of a query as text, tab-joined; empty on error (printed).
    std::vector<std::string> Rows(const char* sql) {
        std::vector<std::string> out;
        PGresult* r = PQexec(c_, sql);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            std::fprintf(stderr, "kill_campaign: %s: %s", sql, PQerrorMessage(c_));
        } else {
            for (int i = 0; i < PQntuples(r); ++i) {
                std::string row;
                for (int j = 0; j < PQnfields(r); ++j) row += (j ? "\t" : "") + std::string(PQgetvalue(r, i, j));
                out.push_back(row);
            }
        }
        PQclear(r);
        return out;
    }

private:
    PGconn* c_;
};

// What the rollups say against what the events say, as sorted "key\tn" rows.
struct Check {
    const char* what;
    const char* fromRollups;
    const char* fromEvents;
};
constexpr const char* kLevel = "CASE WHEN params::jsonb ? 'level_number' THEN (params::jsonb ->> 'level_number')::int ELSE 0 END";

}  // namespace

int main(int argc, char** argv) {
    int kills = 50, restarts = 4, processes = 4, players = 12;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const int v = std::atoi(argv[i + 1]);
        if (a == "--kills") kills = v;
        else if (a == "--restarts") restarts = v;
        else if (a == "--processes") processes = std::max(2, v);
        else if (a == "--players") players = std::max(1, v);
    }
    bv::test::PostgresServer postgres;
    // Durable, as a real database: exactly-once must hold through a crash too.
    postgres.settings = {"fsync=on", "synchronous_commit=on", "full_page_writes=on"};
    if (!postgres.Start() || !postgres.CreateDatabase("bv")) {
        std::fprintf(stderr, "kill_campaign: PostgreSQL did not start: %s\n", postgres.error().c_str());
        return 1;
    }
    const std::string conn = postgres.Connection("bv");
    bv::test::TempDataDir cluster;
    const std::string script = std::string(BV_SOURCE_DIR) + "/scripts/service-cluster.sh";
    const std::string dir = cluster.path().string();
    const std::string out = RunScript(script + " start --processes " + std::to_string(processes) + " --dir '" + dir +
                                      "' --postgres '" + conn + "' --exe '" + BV_SERVICE_EXE_PATH +
                                      "' --analytics-rate 0 --feedback-rate 0");
    const auto at = out.find("service-cluster ready ");
    if (at == std::string::npos) {
        std::fprintf(stderr, "kill_campaign: the cluster did not start:\n%s", out.c_str());
        return 1;
    }
    std::istringstream words(out.substr(at));
    std::string w1, w2, https, http;
    words >> w1 >> w2 >> https >> http;
    const int nginxPort = std::stoi(http.substr(http.rfind(':') + 1));

    // The script's processes: their pids, and the port nginx sends each to.
    std::vector<pid_t> pids;
    {
        std::ifstream in(cluster.path() / "pids");
        for (pid_t pid; in >> pid;) pids.push_back(pid);
    }
    const pid_t nginxPid = pids.back();
    pids.pop_back();
    std::vector<int> ports;
    for (int i = 1; i <= processes; ++i) {
        std::ifstream in(cluster.path() / ("svc-" + std::to_string(i) + ".out"));
        std::string line;
        std::getline(in, line);
        const auto base = line.find("http://127.0.0.1:");
        ports.push_back(base == std::string::npos ? 0 : std::atoi(line.c_str() + base + 17));
    }
    // A killed process comes back as one of ours, on the same port.
    std::vector<std::unique_ptr<bv::test::ServiceProcess>> replaced(processes);
    // What the script will stop: its own processes still alive, and nginx
    // (a killed pid is never handed to it: the number may be someone else's by then).
    auto writePids = [&] {
        std::ofstream o(cluster.path() / "pids", std::ios::trunc);
        for (int i = 0; i < processes; ++i)
            if (pids[i] > 0) o << pids[i] << "\n";
        o << nginxPid << "\n";
    };

    std::atomic<bool> playing{true};
    std::atomic<long> batches{0}, resent{0}, events{0};
    std::vector<Player> crowd(players);
    std::vector<std::thread> threads;
    for (int p = 0; p < players; ++p) {
        crowd[p].stream = std::to_string(1000 + p) + "campaign" + std::to_string(::getpid());
        threads.emplace_back([&, p] {
            Player& me = crowd[p];
            std::mt19937 random(static_cast<unsigned>(p * 7919 + 1));
            httplib::Client client("127.0.0.1", nginxPort);
            client.set_connection_timeout(5);
            client.set_read_timeout(20);
            while (playing) {
                const int size = 1 + static_cast<int>(random() % 100);
                std::string body = "{\"stream\":\"" + me.stream + "\",\"events\":[";
                for (int i = 0; i < size; ++i) body += (i ? "," : "") + EventJson(me.acked + i);
                body += "]}";
                // Sent again until answered, as the game's uploader does (after a
                // kill, a restart, a 502 from nginx), then once more now and then.
                for (int attempt = 0;; ++attempt) {
                    auto r = client.Post("/analytics/batch", body, "application/json");
                    if (r && r->status == 200) break;
                    ++me.retries;
                    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(50 * (attempt + 1), 500)));
                }
                me.acked += size;
                ++batches;
                events += size;
                if (random() % 10 == 0 && client.Post("/analytics/batch", body, "application/json")) ++resent;
            }
        });
    }

    std::mt19937 random(20261231);
    int killed = 0, dbRestarts = 0, crashes = 0;
    const auto t0 = Clock::now();
    for (int k = 0; k < kills; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + random() % 400));
        const int i = static_cast<int>(random() % processes);
        if (replaced[i]) {
            replaced[i]->Kill();
        } else {
            writePids();
            ::kill(pids[i], SIGKILL);
            pids[i] = 0;
            writePids();
        }
        ++killed;
        auto next = std::make_unique<bv::test::ServiceProcess>();
        bv::test::ServiceProcess::Config config{cluster.path() / "data", ports[i], 0, conn,
                                                {"--trust-proxy", "--analytics-rate", "0", "--feedback-rate", "0"}};
        bool up = false;
        for (int attempt = 0; attempt < 20 && !up; ++attempt) {
            up = next->Start(config);
            if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (!up) {
            std::fprintf(stderr, "kill_campaign: process %d did not come back on port %d: %s\n", i + 1, ports[i],
                         next->readyLine().c_str());
            break;
        }
        replaced[i] = std::move(next);
        // The database goes away now and then: evenly spread, every other one a crash.
        if (restarts > 0 && (k + 1) % std::max(1, kills / (restarts + 1)) == 0 && dbRestarts < restarts) {
            const bool crash = dbRestarts % 2 == 1;
            if (!postgres.Restart(crash)) {
                std::fprintf(stderr, "kill_campaign: PostgreSQL did not come back: %s\n", postgres.error().c_str());
                break;
            }
            ++dbRestarts;
            crashes += crash;
        }
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    playing = false;
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();

    // The services fold every 2 s: wait for the queue to empty.
    Db db(conn);
    for (int i = 0; i < 120; ++i) {
        const auto left = db.Rows("SELECT count(*) FROM console_fold_queue");
        if (!left.empty() && left[0] == "0") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    long lost = 0, extra = 0, acked = 0, retries = 0;
    std::map<std::string, std::int64_t> stored;
    for (const auto& row : db.Rows("SELECT stream, count(*), COALESCE(max(seq) + 1, 0) FROM analytics_events GROUP BY stream")) {
        std::istringstream f(row);
        std::string stream;
        std::int64_t n = 0, top = 0;
        f >> stream >> n >> top;
        stored[stream] = n;
        if (top != n) lost += top - n;  // a gap below the highest seq stored
    }
    for (const auto& p : crowd) {
        acked += p.acked;
        retries += p.retries;
        const std::int64_t n = stored.count(p.stream) ? stored[p.stream] : 0;
        if (n < p.acked) lost += p.acked - n;
        if (n > p.acked) extra += n - p.acked;  // stored but never answered 200: a batch cut off for good
    }

    const std::string level = kLevel;
    const std::string perEvent = "SELECT substr(event_time, 1, 10) AS d, name, " + level + " AS lvl, stream, seq, "
                                 "event_time FROM analytics_events";
    const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> checks = {
        {"events by day, name and level",
         {"SELECT day, name, level, sum(n) FROM console_daily WHERE name NOT LIKE '$%' AND name <> 'watch_video' "
          "GROUP BY 1, 2, 3 HAVING sum(n) <> 0 ORDER BY 1, 2, 3",
          "SELECT d, name, lvl, count(*) FROM (" + perEvent + ") e WHERE name <> 'watch_video' GROUP BY 1, 2, 3 ORDER BY 1, 2, 3"}},
        {"continues by day",
         {"SELECT day, sum(n) FROM console_daily WHERE name = 'watch_video' GROUP BY 1 ORDER BY 1",
          "SELECT d, count(*) FROM (" + perEvent + ") e WHERE name = 'watch_video' GROUP BY 1 ORDER BY 1"}},
        {"installs", {"SELECT sum(n) FROM console_daily WHERE name = '$install'",
                      "SELECT count(DISTINCT stream) FROM analytics_events"}},
        {"active installs by day",
         {"SELECT day, sum(n) FROM console_daily WHERE name = '$active' GROUP BY 1 ORDER BY 1",
          "SELECT d, count(DISTINCT stream) FROM (" + perEvent + ") e GROUP BY 1 ORDER BY 1"}},
        {"sessions by day",
         {"SELECT day, sum(n) FROM console_daily WHERE name = '$session' GROUP BY 1 ORDER BY 1",
          "SELECT d, count(*) FROM (SELECT d, event_time::timestamp AS t, lag(event_time::timestamp) OVER "
          "(PARTITION BY stream ORDER BY seq) AS before FROM (" + perEvent + ") e) s "
          "WHERE before IS NULL OR t - before > interval '30 minutes' GROUP BY 1 ORDER BY 1"}},
        {"installs by highest level started",
         {"SELECT level, n FROM console_stop WHERE n <> 0 ORDER BY 1",
          "SELECT top, count(*) FROM (SELECT stream, max(lvl) AS top FROM (" + perEvent + ") e "
          "WHERE name = 'game_play_level' GROUP BY 1) s GROUP BY 1 ORDER BY 1"}},
    };
    int mismatches = 0;
    for (const auto& [what, sql] : checks) {
        const auto a = db.Rows(sql.first.c_str()), b = db.Rows(sql.second.c_str());
        if (a != b || a.empty()) {
            ++mismatches;
            std::fprintf(stderr, "kill_campaign: the rollups disagree with the events on %s (%zu rows against %zu)\n",
                         what.c_str(), a.size(), b.size());
        }
    }
    const auto queued = db.Rows("SELECT count(*) FROM console_fold_queue");

    std::fprintf(stderr,
                 "kill_campaign: %.0f s, %d processes, %d players: %ld batches (%ld sent twice on purpose, %ld resends "
                 "after a failure), %d kills, %d database restarts (%d as a crash), %s queue rows left\n",
                 seconds, processes, players, batches.load(), resent.load(), retries, killed, dbRestarts, crashes,
                 queued.empty() ? "?" : queued[0].c_str());
    Figure("campaign_kills", killed);
    Figure("campaign_db_restarts", dbRestarts);
    Figure("campaign_events_acknowledged", static_cast<double>(acked));
    Figure("campaign_events_lost", static_cast<double>(lost));
    Figure("campaign_events_extra", static_cast<double>(extra));
    Figure("campaign_rollup_mismatches", mismatches);

    for (auto& r : replaced)
        if (r) r->Stop();  // ours: SIGTERM and wait
    writePids();
    RunScript(script + " stop --dir '" + dir + "'");
    const bool good = killed == kills && dbRestarts == restarts && lost == 0 && extra == 0 && mismatches == 0 &&
                      !queued.empty() && queued[0] == "0";
    std::fprintf(stderr, "kill_campaign: %s\n", good ? "every event stored once, every rollup agrees" : "FAILED");
    return good ? 0 : 1;
}
