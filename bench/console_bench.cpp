// The console's views on a big store: 10 M analytics events stored through the
// service's own path (Storage::AddAnalytics, batches of 1,000, each queued for
// the rollups), folded into the rollups, then each view page answered by its
// real handler.
//
//     console_bench [events] [--postgres]   (default 10000000; SQLite)
//
// Prints FIGURE console_funnel_ms_10m_sqlite (or _postgres) and the other
// views' times: the slowest of five answers over the whole 90-day range.
// On PostgreSQL the events are loaded with COPY (queued for the fold all the same): the service's one INSERT per event would take the bench
// most of an hour to fill, and the views' time does not depend on how the rows came.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include <libpq-fe.h>

#include "console/ConsoleRoutes.h"
#include "console/Passwords.h"
#include "routes/PromoPictures.h"
#include "support/PostgresServer.h"
#include "support/TempDataDir.h"

using namespace bv::service;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    long total = 10'000'000;
    bool postgres = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--postgres") == 0) postgres = true;
        else total = std::atol(argv[i]);
    }
    bv::test::TempDataDir dir;
    bv::test::PostgresServer server;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<ConsoleStore> store;
    if (postgres) {
        if (!server.Start()) return std::fprintf(stderr, "console_bench: %s\n", server.error().c_str()), 1;
        storage = OpenPostgresStorage(server.Connection());
        store = OpenPostgresConsoleStore(server.Connection());
    } else {
        storage = OpenSqliteStorage(dir / "service.sqlite");
        store = OpenSqliteConsoleStore(dir / "service.sqlite");
    }
    if (!storage || !store) return 1;
    LiveSettings live(*store, ServiceConfig::Defaults());
    live.SeedFromFile();
    // Half the time under a 50 % rollout, so the split views have two groups.
    store->SetRollout(1, 1, 50);

    // 50,000 installs over 90 days; each plays on from level 1: start, then win
    // (70 %) or lose, with a continue offered on a third of the losses.
    const int installs = 50'000;
    struct Install {
        std::string stream;
        std::int64_t seq = 0;
        int level = 1;
        int day = 0;
    };
    std::vector<Install> all(installs);
    std::mt19937_64 random(11);
    for (int i = 0; i < installs; ++i) {
        char id[33];
        std::snprintf(id, sizeof id, "%016llx%016llx", static_cast<unsigned long long>(random()), static_cast<unsigned long long>(random()));
        all[i].stream = id;
        all[i].day = static_cast<int>(random() % 60);
    }
    auto dayText = [](int day, int minute) {
        std::tm tm{};
        tm.tm_year = 2026 - 1900;
        tm.tm_mon = 8;
        tm.tm_mday = 1 + day;
        tm.tm_hour = 8 + minute / 60 % 12;
        tm.tm_min = minute % 60;
        timegm(&tm);
        char t[32];
        std::strftime(t, sizeof t, "%Y-%m-%d %H:%M:%S", &tm);
        return std::string(t);
    };
    const auto loadStart = Clock::now();
    long stored = 0;
    std::vector<AnalyticsEvent> batch;
    batch.reserve(1000);
    int minute = 0;
    while (stored < total) {
        batch.clear();
        // One install sends a batch of up to 1,000 events, as the game does.
        Install& in = all[random() % installs];
        for (int k = 0; k < 1000 && stored + static_cast<long>(batch.size()) < total; ++k) {
            if (random() % 40 == 0 && in.day < 89) ++in.day;
            const std::string t = dayText(in.day, minute++);
            const std::string level = "{\"level_number\":" + std::to_string(in.level) + "}";
            batch.push_back({in.stream, in.seq++, "com.brickvolley.game", "game_play_level", t, level});
            const auto roll = random() % 100;
            if (roll < 70) {
                batch.push_back({in.stream, in.seq++, "com.brickvolley.game", "game_win_level", t, level});
                if (in.level < 200) ++in.level;
            } else {
                if (roll < 80) {
                    batch.push_back({in.stream, in.seq++, "com.brickvolley.game", "game_out_of_move_level", t, level});
                    batch.push_back({in.stream, in.seq++, "com.brickvolley.game", "watch_video", t, "{}"});
                }
                batch.push_back({in.stream, in.seq++, "com.brickvolley.game", "game_lose_level", t, level});
            }
            if (random() % 10 == 0) batch.push_back({in.stream, in.seq++, "com.brickvolley.game", "show_more_app", t, "{}"});
        }
        if (!postgres) {
            if (!storage->AddAnalytics(batch)) return std::fprintf(stderr, "console_bench: a batch failed\n"), 1;
        } else {
            static PGconn* copy = PQconnectdb(server.Connection().c_str());
            static const std::string received = UtcNowText();
            std::string rows;
            for (const auto& e : batch)
                rows += e.stream + "\t" + std::to_string(e.seq) + "\t" + e.packageId + "\t" + e.name + "\t" + e.time + "\t" +
                        e.paramsJson + "\t" + received + "\n";
            PGresult* r = PQexec(copy, "COPY analytics_events (stream, seq, package_id, name, event_time, params, received_at) FROM STDIN");
            const bool started = PQresultStatus(r) == PGRES_COPY_IN;
            PQclear(r);
            if (!started || PQputCopyData(copy, rows.data(), static_cast<int>(rows.size())) != 1 || PQputCopyEnd(copy, nullptr) != 1)
                return std::fprintf(stderr, "console_bench: COPY failed: %s\n", PQerrorMessage(copy)), 1;
            r = PQgetResult(copy);
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            if (!ok) return std::fprintf(stderr, "console_bench: COPY failed: %s\n", PQerrorMessage(copy)), 1;
        }
        stored += static_cast<long>(batch.size());
        if (stored >= total / 2 && store->Rollout().share == 50 && stored - static_cast<long>(batch.size()) < total / 2)
            store->SetRollout(1, 0, 0);
        if (stored % 1'000'000 < static_cast<long>(batch.size()))
            std::fprintf(stderr, "console_bench: %ld events stored (%.0f s)\n", stored, Ms(Clock::now() - loadStart) / 1000);
    }
    const double storeSeconds = Ms(Clock::now() - loadStart) / 1000;
    // What the service's folder does every few seconds, all at once here.
    const auto foldStart = Clock::now();
    if (!store->FoldEvents(true)) return std::fprintf(stderr, "console_bench: the fold failed\n"), 1;
    const double foldSeconds = Ms(Clock::now() - foldStart) / 1000;
    const double loadSeconds = storeSeconds + foldSeconds;
    const std::string kind = postgres ? "postgres" : "sqlite";
    std::printf("console_bench: %ld events stored in %.0f s and folded into the rollups in %.0f s (%.0f events/s in all), "
                "%lld stored\n", stored, storeSeconds, foldSeconds, stored / loadSeconds,
                static_cast<long long>(storage->CountAnalytics()));
    std::printf("FIGURE console_fold_events_per_s_%s %.0f\n", kind.c_str(), stored / foldSeconds);

    // The pages, through their handlers, signed in.
    ConsoleContext ctx;
    auto pictures = DrawPromoPictures();
    ctx.store = store.get();
    ctx.storage = storage.get();
    ctx.live = &live;
    ctx.drawnPictures = &pictures;
    Router router;
    RegisterConsoleRoutes(router, ctx);
    const std::string token = RandomHex(32);
    const auto now = ctx.now();
    store->AddSession(TokenDigest(token), {"bench", RandomHex(32), now, now});
    auto answer = [&](const std::string& target) {
        HttpRequest req;
        req.method = "GET";
        req.path = target.substr(0, target.find('?'));
        req.rawQuery = target.substr(target.find('?') + 1);
        req.query = ParseUrlEncoded(req.rawQuery);
        req.headers.emplace("cookie", std::string(kSessionCookie) + "=" + token);
        req.tls = true;
        double worst = 0;
        int status = 0;
        for (int run = 0; run < 5; ++run) {
            HttpResponse res;
            const HttpHandler* handler = nullptr;
            router.Find("GET", req.path, &handler);
            const auto t0 = Clock::now();
            (*handler)(req, res);
            worst = std::max(worst, Ms(Clock::now() - t0));
            status = res.status;
        }
        if (status != 200) std::fprintf(stderr, "console_bench: %s answered %d\n", target.c_str(), status);
        return worst;
    };
    const std::string range = "&from=2026-09-01&to=2026-11-29";
    const double funnel = std::max(answer("/console/analytics?view=funnel" + range), answer("/console/analytics?view=funnel&rid=1" + range));
    std::printf("FIGURE console_funnel_ms_10m_%s %.1f\n", kind.c_str(), funnel);
    std::printf("FIGURE console_players_ms_10m_%s %.1f\n", kind.c_str(),
                std::max(answer("/console/analytics?view=players" + range), answer("/console/analytics?view=players&rid=1" + range)));
    std::printf("FIGURE console_ads_ms_10m_%s %.1f\n", kind.c_str(), answer("/console/analytics?view=ads&rid=1" + range));
    std::printf("FIGURE console_feedback_ms_10m_%s %.1f\n", kind.c_str(), answer("/console/feedback?q=level"));
    std::printf("FIGURE console_load_events_per_s_%s %.0f\n", kind.c_str(), stored / loadSeconds);
    return 0;
}
