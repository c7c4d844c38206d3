// The analytics views (funnel, players, adverts, ratings), split by rollout
// group on request, each a chart with its table and a streamed CSV; and the
// feedback list, paged and searchable.
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>

#include "app/ServiceLog.h"
#include "console/Charts.h"
#include "console/ConsolePage.h"

namespace bv::service {
namespace console {
namespace {

// The funnel table has one row per level from 1 to this, with zeros where nothing was counted.
// Events on higher levels are left out of the rows but still count in the z-tests, which use
// Sums::Total. The chart title in FunnelView spells out 200 by hand, so change both together.
constexpr int kFunnelLevels = 200;
// Compared with the difference between the two dates, so the longest range that passes lists 3661
// days, both ends included. PlayersView makes a row and a chart point for each of them.
constexpr std::int64_t kMaxRangeDays = 3660;
// Serves as the query limit, the step of the offset and the test for the "Older" link, which must
// agree or pages would overlap or skip rows.
constexpr std::size_t kFeedbackPage = 50;

// ---- dates ----

std::optional<std::time_t> DayStart(const std::string& day) {
    // The shape is checked character by character before any number is read, so the std::stoi
    // calls below see only digits and cannot throw.
    if (day.size() != 10 || day[4] != '-' || day[7] != '-') return std::nullopt;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (day[i] < '0' || day[i] > '9') return std::nullopt;
    std::tm tm{};
    tm.tm_year = std::stoi(day.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(day.substr(5, 2)) - 1;
    tm.tm_mday = std::stoi(day.substr(8, 2));
    // timegm rewrites its argument, so the date as typed is kept for comparison. 2026-13-01, for
    // example, comes back as January 2027 and differs in both year and month.
    const std::tm asked = tm;
    const std::time_t t = timegm(&tm);  // normalises 2026-02-30 to 2026-03-02: refused below
    if (tm.tm_year != asked.tm_year || tm.tm_mon != asked.tm_mon || tm.tm_mday != asked.tm_mday) return std::nullopt;
    // Midnight UTC at the start of the day, which lets callers step from day to day by adding
    // 86400.
    return t;
}

// The inverse of DayStart, also in UTC. Using local time here would shift days around midnight and
// break the round trip in RangeOf.
std::string DayText(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

// A checked range. Once RangeOf has filled it, `from` and `to` are well-formed dates and `days`
// lists each day from one to the other, both included, in order. A default Range has empty
// strings, which HandleAnalytics takes to mean that no valid range was found.
struct Range {
    std::string from, to;
    std::vector<std::string> days;
};

// from/to from the query (default: the 30 days to today), or a problem.
std::optional<Range> RangeOf(ConsoleContext& ctx, const HttpRequest& req, std::string& why) {
    Range r;
    const std::time_t today = static_cast<std::time_t>(ctx.now());
    r.to = Field(req, "to");
    r.from = Field(req, "from");
    // "Today" is the UTC date of the context's clock, so a test that replaces the clock also fixes
    // the default range.
    if (r.to.empty()) r.to = DayText(today);
    const auto to = DayStart(r.to);
    // The comma expression sets the message and then yields nullopt, so `why` is filled on each
    // refusal.
    if (!to) return why = "'to' must be a date such as 2026-12-31", std::nullopt;
    // 29 days back, because both ends count: to = 2026-01-30 gives from = 2026-01-01, which is 30
    // days. The default hangs on `to`, not on today.
    if (r.from.empty()) r.from = DayText(*to - 29 * 86400);
    const auto from = DayStart(r.from);
    if (!from) return why = "'from' must be a date such as 2026-12-01", std::nullopt;
    if (*from > *to) return why = "'from' is after 'to'", std::nullopt;
    if ((*to - *from) / 86400 > kMaxRangeDays) return why = "at most ten years at a time", std::nullopt;
    // UTC days have no daylight-saving shifts, so fixed steps of 86400 land on each midnight, and
    // `<=` brings in the last day.
    for (std::time_t t = *from; t <= *to; t += 86400) r.days.push_back(DayText(t));
    return r;
}

// ---- one view: a table (also the CSV), a chart, and the notes under them ----

struct View {
    std::string title;
    // Headers, matched by position with the cells of each row. Cells are plain text: the page
    // escapes them and the CSV quotes them.
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    // Put into the page unescaped, as are the notes below, so whoever builds a view must escape
    // any outside text that goes into either.
    std::string chart;  // SVG
    std::string notes;  // HTML
};

std::string N(std::int64_t v) { return std::to_string(v); }
// A percentage with one decimal and no sign: 1 of 8 gives "12.5". With nothing to divide by, the
// cell stays empty, which differs from a real "0.0".
std::string Pct(double x, double n) {
    if (n <= 0) return "";
    char t[16];
    std::snprintf(t, sizeof t, "%.1f", 100.0 * x / n);
    return t;
}
std::string PValue(double p) {
    char t[24];
    std::snprintf(t, sizeof t, p < 0.0001 ? "%.1e" : "%.4f", p);
    return t;
}

// Sums by (group, name, level) or (day, group, name).
struct Sums {
    // Load fills this map for every query, while byDay is filled only when days are asked for.
    // Level and Total read this one, Day the other.
    std::map<std::tuple<int, std::string, int>, std::int64_t> byLevel;
    std::map<std::tuple<std::string, int, std::string>, std::int64_t> byDay;
    // Uses find rather than operator[], so a combination with no events reads as 0 and adds no
    // entry to the map.
    std::int64_t Level(int g, const std::string& name, int level) const {
        auto it = byLevel.find({g, name, level});
        return it == byLevel.end() ? 0 : it->second;
    }
    // Adds up all levels the query returned by walking the whole map, including those beyond
    // kFunnelLevels.
    std::int64_t Total(int g, const std::string& name) const {
        std::int64_t t = 0;
        for (const auto& [k, v] : byLevel)
            if (std::get<0>(k) == g && std::get<1>(k) == name) t += v;
        return t;
    }
    std::int64_t Day(const std::string& d, int g, const std::string& name) const {
        auto it = byDay.find({d, g, name});
        return it == byDay.end() ? 0 : it->second;
    }
};

// Fetches the counts once and indexes them, so the views look numbers up without asking the store
// again. Only events listed in `names` are requested; looking up another one quietly gives 0. A
// negative rid means no split, and the views then read group 0 alone.
Sums Load(ConsoleContext& ctx, const Range& r, const std::vector<std::string>& names, std::int64_t rid, bool byDay, bool byLevel) {
    Sums s;
    for (const auto& row : ctx.store->Counts(r.from, r.to, names, rid, byDay, byLevel)) {
        if (byDay) s.byDay[{row.day, row.group, row.name}] += row.n;
        // Filled whatever the flags say, because Total depends on it even when neither days nor
        // levels are wanted, as in AdsView. Rows that differ only by day fall on the same key and
        // are added together.
        s.byLevel[{row.group, row.name, row.level}] += row.n;
    }
    return s;
}

// Builds one list item comparing two proportions, x0 of n0 in the base group with x1 of n1 in the
// trial. Callers wrap the items in a <ul>.
std::string TestLine(const std::string& what, double x0, double n0, double x1, double n1) {
    const ProportionTest t = TwoProportionZ(x0, n0, x1, n1);
    std::string out = "<li>" + Esc(what) + ": base " + Pct(x0, n0) + " % of " + N(static_cast<std::int64_t>(n0)) +
                      ", trial " + Pct(x1, n1) + " % of " + N(static_cast<std::int64_t>(n1));
    // Without a valid test, z and p are not shown; the line ends after the raw shares.
    if (!t.valid) return out + " — too few events to test.</li>";
    char z[16];
    std::snprintf(z, sizeof z, "%.2f", t.z);
    // The verdict uses the unrounded p, so 0.04996 is printed as 0.0500 and still reported as
    // larger than chance. Exactly 0.05 counts as within chance.
    return out + "; z = " + z + ", p = " + PValue(t.pValue) + " — " +
           (t.pValue < 0.05 ? "<strong>larger than chance</strong> (p &lt; 0.05)" : "within chance (p ≥ 0.05)") + ".</li>";
}

// FunnelView looks these events up again by literal name, so an event used there must also be
// listed here or its column would read 0.
const std::vector<std::string> kFunnelNames = {"game_play_level", "game_win_level", "game_lose_level",
                                               "game_out_of_move_level", "watch_video"};

// Loads per-level counts once and turns them into three things: a table row per level, chart
// lines, and notes with the z-tests when a rollout is chosen. The stop table at the end comes from
// a separate query.
View FunnelView(ConsoleContext& ctx, const Range& r, std::int64_t rid) {
    View v;
    v.title = "Level funnel";
    const bool split = rid >= 0;
    const Sums s = Load(ctx, r, kFunnelNames, rid, false, true);
    const std::vector<int> groups = split ? std::vector<int>{0, 1} : std::vector<int>{0};
    v.columns = {"level"};
    for (int g : groups) {
        const std::string p = split ? (g ? "trial " : "base ") : "";
        // Seven columns per group, in the same order as the seven cells inserted for each group in
        // the level loop below.
        for (const char* c : {"started", "won", "lost", "continue offered", "continued", "left", "won %"}) v.columns.push_back(p + c);
    }
    std::vector<std::string> labels;
    std::vector<ChartSeries> series;
    for (int g : groups) {
        const std::string p = split ? (g ? "trial " : "base ") : "";
        // The level loop fills these series by a running index, so its order must match this one.
        // "Lost" is drawn only without a split, which keeps the split chart at four lines instead
        // of six.
        series.push_back({p + "started", {}});
        series.push_back({p + "won", {}});
        if (!split) series.push_back({"lost", {}});
    }
    for (int level = 1; level <= kFunnelLevels; ++level) {
        std::vector<std::string> row = {N(level)};
        std::size_t k = 0;
        for (int g : groups) {
            const auto started = s.Level(g, "game_play_level", level), won = s.Level(g, "game_win_level", level),
                       lost = s.Level(g, "game_lose_level", level);
            // The sixth cell is what remains of the starts: 10 started, 6 won and 3 lost leaves 1.
            // Wins and losses in the range can outnumber its starts, for instance when a level was
            // begun the day before, so the result is held at 0.
            row.insert(row.end(), {N(started), N(won), N(lost), N(s.Level(g, "game_out_of_move_level", level)),
                                   N(s.Level(g, "watch_video", level)), N(std::max<std::int64_t>(0, started - won - lost)),
                                   Pct(static_cast<double>(won), static_cast<double>(started))});
            series[k++].values.push_back(static_cast<double>(started));
            series[k++].values.push_back(static_cast<double>(won));
            if (!split) series[k++].values.push_back(static_cast<double>(lost));
        }
        labels.push_back(N(level));
        v.rows.push_back(std::move(row));
    }
    v.chart = SvgLineChart("Levels started, won and lost, levels 1 to 200", labels, series);
    v.notes = "<p class=\"note\">Left: started but neither won nor lost (the player quit the level). "
              "Continued: the continue taken with a video, counted on the level being played.</p>";
    if (split) {
        v.notes += "<h2>Base against trial (two-proportion z-test, two-sided)</h2><ul id=\"z-test\">";
        // Totals over all levels, so the test compares the groups as a whole and not level by
        // level.
        v.notes += TestLine("levels won of levels started", static_cast<double>(s.Total(0, "game_win_level")),
                            static_cast<double>(s.Total(0, "game_play_level")), static_cast<double>(s.Total(1, "game_win_level")),
                            static_cast<double>(s.Total(1, "game_play_level")));
        v.notes += TestLine("continues taken of continues offered", static_cast<double>(s.Total(0, "watch_video")),
                            static_cast<double>(s.Total(0, "game_out_of_move_level")),
                            static_cast<double>(s.Total(1, "watch_video")),
                            static_cast<double>(s.Total(1, "game_out_of_move_level")));
        v.notes += "</ul>";
    }
    // Where players stop: installs by the highest level they have started.
    const auto stops = ctx.store->StopLevels();
    if (!stops.empty()) {
        std::vector<std::pair<int, std::int64_t>> top(stops);
        // Most installs first, and the lower level first among equals: (12, 40), (7, 40), (3, 55)
        // becomes levels 3, 7, 12. The tie rule keeps the order stable between page loads.
        std::sort(top.begin(), top.end(), [](auto& a, auto& b) { return a.second > b.second || (a.second == b.second && a.first < b.first); });
        // The minimum matters: resizing a shorter list to 10 would pad it with made-up entries for
        // level 0.
        top.resize(std::min<std::size_t>(top.size(), 10));
        v.notes += "<h2>Where players stop (all time)</h2><p class=\"note\">Installs by the highest level they have started.</p>"
                   "<table id=\"stops\"><tr><th>level</th><th>installs</th></tr>";
        for (const auto& [level, n] : top) v.notes += "<tr><td>" + N(level) + "</td><td class=\"n\">" + N(n) + "</td></tr>";
        v.notes += "</table>";
    }
    return v;
}

View PlayersView(ConsoleContext& ctx, const Range& r, std::int64_t rid) {
    View v;
    v.title = "Installs, active installs and sessions per day";
    const bool split = rid >= 0;
    // Paired by position with the column labels below, so an event added, dropped or moved here
    // needs the same change there.
    const std::vector<std::string> names = {"$install", "$active", "$session", "game_play"};
    const Sums s = Load(ctx, r, names, rid, true, false);
    const std::vector<int> groups = split ? std::vector<int>{0, 1} : std::vector<int>{0};
    v.columns = {"day"};
    std::vector<ChartSeries> series;
    for (int g : groups)
        for (const char* c : {"installs", "active installs", "sessions", "levels started"}) {
            // The header doubles as the name of the chart line, so table and chart carry the same
            // wording.
            v.columns.push_back((split ? (g ? "trial " : "base ") : std::string()) + c);
            series.push_back({v.columns.back(), {}});
        }
    // Walks the days of the range rather than the days that have counts, so a day without events
    // gets a row of zeros and the points stay lined up with the chart's labels.
    for (const auto& day : r.days) {
        std::vector<std::string> row = {day};
        std::size_t k = 0;
        for (int g : groups)
            for (const auto& name : names) {
                const auto n = s.Day(day, g, name);
                row.push_back(N(n));
                series[k++].values.push_back(static_cast<double>(n));
            }
        v.rows.push_back(std::move(row));
    }
    v.chart = SvgLineChart("Installs, active installs and sessions per day", r.days, series);
    v.notes = "<p class=\"note\">An install is counted on the day of its first event, active on each day it sends one; a "
              "session starts when its events resume after 30 minutes. Days are the game's own local dates.</p>";
    return v;
}

// Ties an advert placement to the events that measure it. The strings must not be null: AdsView
// reads the first character to see whether one is empty.
struct Placement {
    const char* name;
    const char* shows;
    const char* clicks;
    const char* rewards;  // "" when the game logs none
};
// AdsView takes its query, rows, chart bars and tests from this table, so a new placement needs
// only an entry here.
constexpr Placement kPlacements[] = {
    {"continue offer (rewarded video)", "game_out_of_move_level", "watch_video", ""},
    {"more apps panel", "show_more_app", "click_more_app", ""},
};

View AdsView(ConsoleContext& ctx, const Range& r, std::int64_t rid) {
    View v;
    v.title = "Adverts per placement";
    const bool split = rid >= 0;
    std::vector<std::string> names;
    // An empty event name stands for "none logged" and is kept out of the query.
    for (const auto& p : kPlacements)
        for (const char* n : {p.shows, p.clicks, p.rewards})
            if (*n) names.push_back(n);
    names.push_back("close_more_app");
    // Neither days nor levels are needed, since only Total is read below.
    const Sums s = Load(ctx, r, names, rid, false, false);
    v.columns = {"placement", "group", "shows", "clicks", "click %", "rewards"};
    std::vector<std::string> labels;
    std::vector<ChartSeries> series = {{"shows", {}}, {"clicks", {}}};
    // Collected while the rows are built and wrapped in a list after the loop; it stays empty
    // without a split.
    std::string tests;
    // One row and one pair of bars per placement and group, so the two placements give two rows,
    // or four when split.
    for (const auto& p : kPlacements) {
        for (int g : split ? std::vector<int>{0, 1} : std::vector<int>{0}) {
            const auto shows = s.Total(g, p.shows), clicks = s.Total(g, p.clicks);
            // "not logged" keeps an event the game does not send apart from one that was counted 0
            // times.
            v.rows.push_back({p.name, split ? (g ? "trial" : "base") : "all", N(shows), N(clicks),
                              Pct(static_cast<double>(clicks), static_cast<double>(shows)),
                              *p.rewards ? N(s.Total(g, p.rewards)) : "not logged"});
            labels.push_back(std::string(p.name) + (split ? (g ? " (trial)" : " (base)") : ""));
            series[0].values.push_back(static_cast<double>(shows));
            series[1].values.push_back(static_cast<double>(clicks));
        }
        if (split)
            tests += TestLine(std::string(p.name) + ": clicks of shows", static_cast<double>(s.Total(0, p.clicks)),
                              static_cast<double>(s.Total(0, p.shows)), static_cast<double>(s.Total(1, p.clicks)),
                              static_cast<double>(s.Total(1, p.shows)));
    }
    v.chart = SvgBarChart("Shows and clicks per placement", labels, series);
    v.notes = "<p class=\"note\">Shows of the continue offer are the offers made; its clicks the videos asked for. The game "
              "logs no reward event of its own, nor banner or interstitial shows.</p>";
    if (split) v.notes += "<h2>Base against trial (two-proportion z-test, two-sided)</h2><ul id=\"z-test\">" + tests + "</ul>";
    return v;
}

// Has no rollout parameter, so a rid in the query changes nothing in these numbers.
View RatingsView(ConsoleContext& ctx, const Range& r) {
    View v;
    v.title = "Ratings and feedback stars";
    const auto counts = ctx.store->FeedbackStars(r.from, r.to);
    v.columns = {"star", "feedback page visits", "messages sent"};
    // An empty optional sorts before any number, so the "none" row comes first, followed by the
    // stars in rising order.
    std::map<std::optional<int>, std::pair<std::int64_t, std::int64_t>> byStar;
    // Kind "message" goes to the second count and anything else to the first. Indexing creates a
    // pair of zeros, so a star that has only messages shows 0 visits, while a star with no rows at
    // all gets no line.
    for (const auto& c : counts) (c.kind == "message" ? byStar[c.star].second : byStar[c.star].first) += c.n;
    std::vector<std::string> labels;
    std::vector<ChartSeries> series = {{"visits", {}}, {"messages", {}}};
    for (const auto& [star, n] : byStar) {
        const std::string label = star ? N(*star) : "none";
        v.rows.push_back({label, N(n.first), N(n.second)});
        labels.push_back(label);
        series[0].values.push_back(static_cast<double>(n.first));
        series[1].values.push_back(static_cast<double>(n.second));
    }
    v.chart = SvgBarChart("Feedback visits and messages by star", labels, series);
    v.notes = "<p class=\"note\">The rating panel's feedback button and the home feedback button open the feedback page "
              "with star -1; the panel's choice to rate in the store or close leaves no event.</p>";
    return v;
}

// The view named in the query; `why` when the query is bad.
std::optional<View> ViewOf(ConsoleContext& ctx, const HttpRequest& req, std::string& name, Range& range, std::int64_t& rid,
                           std::string& why) {
    // Name, range and rid are written as soon as each is known, so that after a refusal the caller
    // can still redraw the form with what was understood.
    name = Field(req, "view");
    if (name.empty()) name = "funnel";
    const auto r = RangeOf(ctx, req, why);
    if (!r) return std::nullopt;
    range = *r;
    const std::string ridText = Field(req, "rid");
    rid = -1;
    if (!ridText.empty()) {
        // At most 18 digits always fit in 64 bits, so std::stoll cannot overflow. Allowing digits
        // only also rules out a minus sign, which leaves -1 free to mean "no split".
        if (ridText.size() > 18 || ridText.find_first_not_of("0123456789") != std::string::npos)
            return why = "'rid' must be a rollout number", std::nullopt;
        rid = std::stoll(ridText);
    }
    // These names must match the option values in HandleAnalytics; the CSV route reaches the views
    // through here too.
    if (name == "funnel") return FunnelView(ctx, range, rid);
    if (name == "players") return PlayersView(ctx, range, rid);
    if (name == "ads") return AdsView(ctx, range, rid);
    if (name == "ratings") return RatingsView(ctx, range);
    // Cut to 20 characters so that a long query value does not fill the page and the log.
    why = "no view called '" + name.substr(0, 20) + "'";
    return std::nullopt;
}

// Uses &amp; because the result goes straight into an href attribute. Nothing is percent-encoded:
// callers pass only values ViewOf has accepted, which are a known view name, checked dates and a
// number.
std::string Query(const std::string& view, const Range& r, std::int64_t rid) {
    return "view=" + view + "&amp;from=" + r.from + "&amp;to=" + r.to + (rid >= 0 ? "&amp;rid=" + N(rid) : "");
}

void HandleAnalytics(ConsoleContext& ctx, const HttpRequest& req, HttpResponse& res, const Session& s) {
    std::string name, why;
    Range range;
    std::int64_t rid = -1;
    // Runs before the form is drawn, since the form shows the view, dates and rollout it settled
    // on.
    const auto v = ViewOf(ctx, req, name, range, rid, why);
    std::string body = "<form method=\"get\" action=\"/console/analytics\"><label>View <select name=\"view\" id=\"view\">";
    for (const auto& [value, label] : std::vector<std::pair<std::string, std::string>>{
             {"funnel", "Level funnel"}, {"players", "Installs and sessions"}, {"ads", "Adverts"}, {"ratings", "Ratings and feedback"}})
        body += "<option value=\"" + value + "\"" + (value == name ? " selected" : "") + ">" + label + "</option>";
    // When the range was refused its fields are empty, and the dates as typed are shown again,
    // escaped, so the operator can correct them.
    body += "</select></label> <label>From <input type=\"date\" name=\"from\" id=\"from\" value=\"" + Esc(range.from.empty() ? Field(req, "from") : range.from) +
            "\"></label> <label>to <input type=\"date\" name=\"to\" id=\"to\" value=\"" + Esc(range.to.empty() ? Field(req, "to") : range.to) +
            "\"></label> <label>Split by rollout <select name=\"rid\"><option value=\"\">no split</option>";
    for (const auto& x : ctx.store->ListRollouts(50))
        body += "<option value=\"" + N(x.rid) + "\"" + (x.rid == rid ? " selected" : "") + ">#" + N(x.rid) + ": version " +
                N(x.trial) + " to " + N(x.share) + " % since " + Esc(x.since) + "</option>";
    body += "</select></label> <button type=\"submit\" id=\"show\">Show</button></form>\n";
    if (!v) {
        LogWarning("CONSOLE", "analytics query refused: " + why);
        // The form goes out with the error too, so a bad query can be fixed on the spot.
        return SendPage(res, 400, "Analytics", &s, body + ProblemList({why}));
    }
    // The CSV link carries the resolved dates instead of the original query, so a download started
    // after midnight still covers the days on the page.
    body += "<h2>" + Esc(v->title) + " · " + Esc(range.from) + " to " + Esc(range.to) + "</h2>\n" + v->chart +
            "\n<p><a id=\"csv\" href=\"/console/analytics.csv?" + Query(name, range, rid) + "\">Download as CSV</a></p>\n" + v->notes;
    body += "<table id=\"view-table\"><tr>";
    for (const auto& c : v->columns) body += "<th>" + Esc(c) + "</th>";
    body += "</tr>\n";
    for (const auto& row : v->rows) {
        body += "<tr>";
        for (std::size_t i = 0; i < row.size(); ++i) body += (i ? "<td class=\"n\">" : "<td>") + Esc(row[i]) + "</td>";
        body += "</tr>\n";
    }
    body += "</table>\n";
    SendPage(res, 200, "Analytics", &s, body);
}

// A CSV cell: quoted when it holds a separator, a quote or a line break; a
// leading = + - @ is prefixed with ' so a spreadsheet never runs it as a formula.
std::string CsvCell(const std::string& text) {
    std::string t = text;
    // Plain numbers are exempt: the star -1 stays -1, while -1+2 gets the apostrophe.
    if (!t.empty() && (t[0] == '=' || t[0] == '+' || t[0] == '-' || t[0] == '@') &&
        t.find_first_not_of("0123456789.-") != std::string::npos)
        t = "'" + t;
    if (t.find_first_of(",\"\r\n") == std::string::npos) return t;
    std::string out = "\"";
    // Quotes inside are doubled. The apostrophe was added first, so it ends up within the quotes:
    // =A1,"x" becomes "'=A1,""x""".
    for (char c : t) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string CsvLine(const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) line += (i ? "," : "") + CsvCell(cells[i]);
    return line + "\r\n";
}

// The view is built completely before any output, so a bad query can still be answered with status
// 400. Only the turning of rows into text is streamed.
void HandleAnalyticsCsv(ConsoleContext& ctx, const HttpRequest& req, HttpResponse& res, const Session&) {
    std::string name, why;
    Range range;
    std::int64_t rid = -1;
    auto v = ViewOf(ctx, req, name, range, rid, why);
    if (!v) {
        res.status = 400;
        SecurityHeaders(res);
        return res.SetContent(why + "\n", "text/plain; charset=utf-8");
    }
    SecurityHeaders(res);
    // The name and dates went through ViewOf, so they hold no quote or line break that could upset
    // the header.
    res.SetHeader("Content-Disposition", "attachment; filename=\"brickvolley-" + name + "-" + range.from + "-" + range.to + ".csv\"");
    // Shared with the stream callback, which needs the rows and its position from one call to the
    // next, beyond the life of these locals.
    auto view = std::make_shared<View>(std::move(*v));
    auto next = std::make_shared<std::size_t>(0);
    // Rows go out in pieces of 100 lines.
    res.SetStream(
        [view, next](std::string& chunk) {
            // The position is 0 only on the first call when there are rows, so the header appears
            // once. A view without rows sends just the header and stops.
            if (*next == 0) chunk += CsvLine(view->columns);
            for (std::size_t end = std::min(view->rows.size(), *next + 100); *next < end; ++*next) chunk += CsvLine(view->rows[*next]);
            // True asks for another call. The funnel's 200 rows take two: header and rows 0 to 99,
            // then rows 100 to 199 and false.
            return *next < view->rows.size();
        },
        "text/csv; charset=utf-8");
}

// ---- feedback ----

std::optional<FeedbackSearch> SearchOf(const HttpRequest& req, std::size_t& page, std::string& why) {
    FeedbackSearch q;
    q.text = Field(req, "q");
    q.kind = Field(req, "kind");
    if (q.text.size() > 200) return why = "search for at most 200 characters", std::nullopt;
    // An empty kind is accepted and means no filter; it is the form's "all" choice.
    if (!q.kind.empty() && q.kind != "visit" && q.kind != "message") return why = "kind: visit or message", std::nullopt;
    const std::string p = Field(req, "page");
    page = 1;
    if (!p.empty()) {
        // The order of the tests matters: std::stoi runs only on one to six digits and so cannot
        // throw. The length limit also bounds the offset, at 49,999,900 for page 999999.
        if (p.size() > 6 || p.find_first_not_of("0123456789") != std::string::npos || std::stoi(p) < 1)
            return why = "page: a number from 1", std::nullopt;
        page = static_cast<std::size_t>(std::stoi(p));
    }
    q.limit = kFeedbackPage;
    // Pages count from 1, so page 3 skips the first 100 rows.
    q.offset = (page - 1) * kFeedbackPage;
    return q;
}

// Percent-encodes the text byte by byte, so a space becomes %20 and é in UTF-8 becomes %C3%A9.
// Ampersands and quotes are encoded as well, so the result can go into an href without further
// escaping.
std::string UrlPart(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char would be undefined in std::isalnum and would give a
    // negative index into kHex.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') out += static_cast<char>(c);
        else out += std::string("%") + kHex[c >> 4] + kHex[c & 15];
    }
    return out;
}

// Draws the search form first, with the operator's input escaped, then either the problem or one
// page of matches. Paging keeps no state on the server; each link carries the full search.
void HandleFeedback(ConsoleContext& ctx, const HttpRequest& req, HttpResponse& res, const Session& s) {
    std::size_t page = 1;
    std::string why;
    const auto q = SearchOf(req, page, why);
    std::string body = "<form method=\"get\" action=\"/console/feedback\"><label>Search <input type=\"text\" name=\"q\" id=\"q\" value=\"" +
                       Esc(Field(req, "q")) + "\" maxlength=\"200\"></label> <label>Kind <select name=\"kind\">";
    for (const char* k : {"", "message", "visit"})
        body += std::string("<option value=\"") + k + "\"" + (Field(req, "kind") == k ? " selected" : "") + ">" + (*k ? k : "all") + "</option>";
    body += "</select></label> <button type=\"submit\" id=\"search\">Search</button></form>\n";
    if (!q) return SendPage(res, 400, "Feedback", &s, body + ProblemList({why}));
    const std::int64_t total = ctx.store->CountFeedback(*q);
    const auto rows = ctx.store->SearchFeedback(*q);
    // The filters without the page number: the paging links add their own, and the CSV link needs
    // none because it exports every match.
    const std::string keep = "q=" + UrlPart(q->text) + "&amp;kind=" + UrlPart(q->kind);
    body += "<p>" + N(total) + " found; page " + N(static_cast<std::int64_t>(page)) + ". <a href=\"/console/feedback.csv?" + keep +
            "\">Download as CSV</a></p>\n<table id=\"feedback\"><tr><th>#</th><th>Received (UTC)</th><th>Kind</th><th>Star</th>"
            "<th>Version</th><th>Device</th><th>Message</th></tr>\n";
    for (const auto& f : rows)
        body += "<tr><td>" + N(f.id) + "</td><td>" + Esc(f.receivedAt) + "</td><td>" + Esc(f.kind) + "</td><td>" +
                (f.star ? N(*f.star) : "") + "</td><td>" + Esc(f.version) + "</td><td>" + Esc(f.deviceId) + "</td><td>" +
                Esc(f.message) + "</td></tr>\n";
    body += "</table>\n<p>";
    if (page > 1) body += "<a href=\"/console/feedback?" + keep + "&amp;page=" + N(static_cast<std::int64_t>(page - 1)) + "\">Newer</a> ";
    // True while matches remain past this page. With 120 matches, pages 1 and 2 get the link and
    // page 3 does not; with exactly 100, page 2 is the last.
    if (static_cast<std::int64_t>(page * kFeedbackPage) < total)
        body += "<a id=\"older\" href=\"/console/feedback?" + keep + "&amp;page=" + N(static_cast<std::int64_t>(page + 1)) + "\">Older</a>";
    body += "</p>\n";
    SendPage(res, 200, "Feedback", &s, body);
}

void HandleFeedbackCsv(ConsoleContext& ctx, const HttpRequest& req, HttpResponse& res, const Session&) {
    std::size_t page = 1;
    std::string why;
    auto q = SearchOf(req, page, why);
    SecurityHeaders(res);
    if (!q) {
        res.status = 400;
        return res.SetContent(why + "\n", "text/plain; charset=utf-8");
    }
    res.SetHeader("Content-Disposition", "attachment; filename=\"brickvolley-feedback.csv\"");
    // Every match, read from the store 500 rows at a time while it streams.
    auto search = std::make_shared<FeedbackSearch>(*q);
    // The export starts at the first match whatever page was asked for, though a malformed page is
    // still refused above.
    search->offset = 0;
    search->limit = 500;
    auto first = std::make_shared<bool>(true);
    // Only the pointer is captured, so the store must outlive any download still in progress.
    ConsoleStore* store = ctx.store;
    res.SetStream(
        [store, search, first](std::string& chunk) {
            // The flag puts the header out once, even when nothing matches.
            if (*first) chunk += CsvLine({"id", "received_at", "kind", "star", "version", "device", "message"});
            *first = false;
            const auto rows = store->SearchFeedback(*search);
            for (const auto& f : rows)
                chunk += CsvLine({N(f.id), f.receivedAt, f.kind, f.star ? N(*f.star) : "", f.version, f.deviceId, f.message});
            search->offset += rows.size();
            // A full batch means there may be more. 1200 matches take batches of 500, 500 and 200;
            // exactly 1000 need a third, empty call to end the stream.
            return rows.size() == search->limit;
        },
        "text/csv; charset=utf-8");
}

}  // namespace
}  // namespace console

void RegisterConsoleViews(Router& router, ConsoleContext& ctx) {
    using namespace console;
    // Handlers keep this pointer for as long as the router can call them, so the context must
    // outlive the router.
    ConsoleContext* c = &ctx;
    // Binds the context to a plain handler function, giving the three-argument form that Guarded
    // is passed. Pointer and function are captured by value, since the returned lambda outlives
    // this call.
    auto page = [c](void (*f)(ConsoleContext&, const HttpRequest&, HttpResponse&, const Session&)) {
        return [c, f](const HttpRequest& q, HttpResponse& r, const Session& s) { f(*c, q, r, s); };
    };
    router.Get("/console/analytics", Guarded(ctx, false, page(HandleAnalytics)));
    router.Get("/console/analytics.csv", Guarded(ctx, false, page(HandleAnalyticsCsv)));
    router.Get("/console/feedback", Guarded(ctx, false, page(HandleFeedback)));
    router.Get("/console/feedback.csv", Guarded(ctx, false, page(HandleFeedbackCsv)));
}

}  // namespace bv::service
