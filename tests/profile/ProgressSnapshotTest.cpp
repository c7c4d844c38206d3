// The progress snapshot's rules: what a backup may hold and how two merge.
#include "profile/ProgressSnapshot.h"

#include <gtest/gtest.h>

#include <string>

namespace bv::snapshot {
namespace {

// Nothing is checked here, so a test can build a snapshot holding a single key or values that
// Parse would refuse. The map's transparent comparator lets find and emplace work from the plain
// char keys in the tables.
Snapshot Of(std::int64_t changedAt, std::map<std::string, Value, std::less<>> values) {
    Snapshot s;
    s.changedAt = changedAt;
    s.values = std::move(values);
    return s;
}

// The merge table: for each key, what the older and the newer snapshot hold
// (absent: nullopt) and what the merge keeps.
struct MergeRow {
    // Also the label in the failure trace, since each row is merged in snapshots that hold this
    // key alone.
    const char* key;
    // A merged value of nullopt means the key must be missing from the result, which is not the
    // same as holding 0: "move_up_one" merges to a stored 0, "destory_one" to no entry.
    std::optional<Value> older, newer, merged;
};

// Because each row runs alone, rules that tie two keys together, such as the selected skin having
// to be owned, are not exercised here; the tie test below covers that one.
TEST(ProgressSnapshotTest, MergeTableKeepsWhatEachRuleSays) {
    using V = Value;
    const std::vector<MergeRow> rows = {
        // levels reached and stars: the higher
        {"b", V(12), V(7), V(12)},
        {"b", V(3), V(9), V(9)},
        {"4", V(3), V(1), V(3)},
        {"5", V(0), V(2), V(2)},
        {"6", V(2), std::nullopt, V(2)},
        {"7", std::nullopt, V(1), V(1)},
        // owned skins: the union, the newer side's order first
        {"have_ball_skin", V(std::string("1,4,12")), V(std::string("1,3")), V(std::string("1,3,4,12"))},
        {"have_ball_skin", std::nullopt, V(std::string("1,2")), V(std::string("1,2"))},
        // spendables: the newer's, even when lower
        {"brick_number", V(300), V(40), V(40)},
        {"rocket_num", V(0), V(5), V(5)},
        {"temp_add_ball_num", V(9), V(1), V(1)},
        {"destory_one", V(4), std::nullopt, std::nullopt},  // the newer holds the default
        {"move_up_one", V(1), V(0), V(0)},
        {"destory_two", V(2), V(7), V(7)},
        // the selected skin: the newer's
        {"ball_skin", V(4), V(3), V(3)},
        // endless bests: the higher
        {"endless_best_score", V(900), V(120), V(900)},
        {"endless_best_turn", V(10), V(31), V(31)},
        // sign-in state and the saved game: the newer's, key by key, so each stays whole
        {"sign_days", V(6), V(2), V(2)},
        {"LastSignTime", V(std::string("2026-12-20 10:00:00")), V(std::string("2026-12-01 08:00:00")),
         V(std::string("2026-12-01 08:00:00"))},
        {"j", V(1), V(0), V(0)},
        {"h", V(std::string("1,2")), std::nullopt, std::nullopt},
        {"m", V(1.5f), V(-0.25f), V(-0.25f)},
    };
    for (const MergeRow& row : rows) {
        SCOPED_TRACE(std::string("key ") + row.key);
        // The times differ so that the rule for equal times never decides a row.
        Snapshot older = Of(100, {}), newer = Of(200, {});
        // An absent side adds no entry at all, which is how a row says that this snapshot holds
        // the default.
        if (row.older) older.values.emplace(row.key, *row.older);
        if (row.newer) newer.values.emplace(row.key, *row.newer);
        // The newer is the one with the later changedAt, whichever side it is given on.
        for (const Snapshot& merged : {Merge(older, newer), Merge(newer, older)}) {
            // The merge carries the later time, 200, whichever argument had it.
            EXPECT_EQ(merged.changedAt, 200);
            const auto it = merged.values.find(row.key);
            if (!row.merged) {
                // A key that follows the newer side must not come back from the older one:
                // "destory_one" is 4 in the older and absent in the newer, so it stays absent. Key
                // "6" keeps its 2 in the same position because stars take the higher.
                EXPECT_EQ(it, merged.values.end());
            } else {
                // Must stop here, since the next line dereferences the iterator. It ends the whole
                // test, so later rows do not run after this failure.
                ASSERT_NE(it, merged.values.end());
                // Compares variants, so the stored type has to match as well as the number.
                EXPECT_EQ(it->second, *row.merged);
            }
        }
    }
}

// With both times at 50, the argument order decides. The skin shows it best: 2 wins over 4, so the
// result is the second side's value and not the higher one.
TEST(ProgressSnapshotTest, ATieCountsTheSecondAsNewerAndAMergedSkinIsOwned) {
    const Snapshot a = Of(50, {{"brick_number", 10}, {"ball_skin", 4}, {"have_ball_skin", std::string("1,4")}});
    const Snapshot b = Of(50, {{"brick_number", 20}, {"ball_skin", 2}, {"have_ball_skin", std::string("1,2")}});
    const Snapshot m = Merge(a, b);
    EXPECT_EQ(std::get<std::int32_t>(m.values.at("brick_number")), 20);
    EXPECT_EQ(std::get<std::int32_t>(m.values.at("ball_skin")), 2);
    std::string why;
    // Parse refuses a selected skin missing from the owned list, so this also proves that skin 2
    // is in the merged list.
    ASSERT_TRUE(Parse(ToText(m), why)) << why;  // the merge of two good snapshots is a good snapshot
}

TEST(ProgressSnapshotTest, TextRoundTripsAndSummarises) {
    // One value of each stored type, with level keys that are not consecutive. The floats must
    // survive the text exactly, because the whole snapshots are compared for equality.
    const Snapshot s = Of(1767139200, {{"b", 12},
                                       {"1", 3},
                                       {"2", 2},
                                       {"11", 1},
                                       {"brick_number", 300},
                                       {"have_ball_skin", std::string("1,4,12")},
                                       {"ball_skin", 12},
                                       {"m", 0.5f},
                                       {"n", -5.6f},
                                       {"LastSignTime", std::string("2026-12-24 10:00:00")}});
    std::string why;
    const auto back = Parse(ToText(s), why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(*back, s);
    const Summary sum = Summarise(*back);
    EXPECT_EQ(sum.level, 12);
    // The sum over the level keys "1", "2" and "11": 3 + 2 + 1.
    EXPECT_EQ(sum.stars, 6);
    EXPECT_EQ(sum.bricks, 300);
    EXPECT_EQ(sum.skins, (std::vector<std::int32_t>{1, 4, 12}));
}

// Every way a snapshot can be wrong is refused with a reason naming what is wrong.
TEST(ProgressSnapshotTest, RefusesEveryWrongField) {
    // Shows that the envelope used below is accepted, so a refusal comes from the field a case
    // changes.
    const std::string good = R"({"format":1,"changedAt":5,"values":{"b":3,"1":3,"brick_number":20}})";
    std::string why;
    ASSERT_TRUE(Parse(good, why)) << why;
    struct Case {
        std::string text;
        const char* reason;
    };
    // Wraps the given members in that valid envelope, leaving only the values to be at fault.
    const auto with = [](const std::string& values) {
        return R"({"format":1,"changedAt":5,"values":{)" + values + "}}";
    };
    // Reasons are fragments, so an upper limit can be left open, as in "outside 1..". 99999999999
    // does not fit 32 bits and is reported as not an integer, not as out of range. The last case
    // is one byte over the limit and not JSON either, yet must be refused for its length.
    const std::vector<Case> cases = {
        {"not json", "not a JSON object"},
        {"[1,2]", "not a JSON object"},
        {R"({"format":2,"changedAt":5,"values":{}})", "'format'"},
        {R"({"format":1,"changedAt":-1,"values":{}})", "'changedAt'"},
        {R"({"format":1,"changedAt":"5","values":{}})", "'changedAt'"},
        {R"({"format":1,"changedAt":5})", "'values'"},
        {R"({"format":1,"changedAt":5,"values":{},"secret":"x"})", "unknown field 'secret'"},
        {with(R"("GDEV_ID":"abc")"), "'GDEV_ID' is not a key a backup holds"},
        {with(R"("Ad_Clicks":3)"), "'Ad_Clicks' is not a key"},
        {with(R"("01":3)"), "'01' is not a key"},
        {with(R"("b":0)"), "'b' holds 0, outside 1.."},
        {with(R"("b":"12")"), "'b' is not an integer"},
        {with(R"("b":1.5)"), "'b' is not an integer"},
        {with(R"("b":99999999999)"), "'b' is not an integer"},
        {with(R"("3":4)"), "'3' holds 4, outside 0..3"},
        {with(R"("brick_number":-1)"), "'brick_number' holds -1"},
        {with(R"("rocket_num":null)"), "'rocket_num' is not an integer"},
        {with(R"("ball_skin":16)"), "'ball_skin' holds 16, outside 1..15"},
        {with(R"("ball_skin":5,"have_ball_skin":"1,2")"), "'ball_skin' 5 is not an owned skin"},
        {with(R"("have_ball_skin":"1,2,2")"), "'have_ball_skin' is not skin numbers"},
        {with(R"("have_ball_skin":"2,3")"), "'have_ball_skin' is not skin numbers"},
        {with(R"("have_ball_skin":"1, 2")"), "'have_ball_skin' is not skin numbers"},
        {with(R"("sign_days":11)"), "'sign_days' holds 11, outside 0..10"},
        {with(R"("LastSignTime":"yesterday")"), "'LastSignTime' is not a moment"},
        {with(R"("j":2)"), "'j' holds 2, outside 0..1"},
        {with(R"("f":0)"), "'f' holds 0"},
        {with(R"("m":9.5)"), "'m' holds 9.5"},
        {with(R"("m":1e400)"), "not a JSON object"},  // not even JSON a parser takes
        {with(R"("n":"x")"), "'n' is not a number"},
        {with(R"("h":7)"), "'h' is not a text"},
        {with(R"("endless_best_score":-5)"), "'endless_best_score' holds -5"},
        {std::string(kMaxTextBytes + 1, ' '), "over the"},
    };
    for (const Case& c : cases) {
        // Cut short because the last case's text is longer than kMaxTextBytes.
        SCOPED_TRACE(c.text.substr(0, 120));
        // Without this, a reason left by the previous case could satisfy the search below.
        why.clear();
        EXPECT_FALSE(Parse(c.text, why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << "reason: " << why;
    }
}

TEST(ProgressSnapshotTest, SkinsTextIsStrict) {
    EXPECT_EQ(ParseSkins("1"), (std::vector<std::int32_t>{1}));
    // The order is kept as written, not sorted; 15 is the highest skin number.
    EXPECT_EQ(ParseSkins("4,1,15"), (std::vector<std::int32_t>{4, 1, 15}));
    // One fault each: empty text, a trailing comma, a leading comma, an empty piece, 16 above the
    // range, 0 below it, a letter and a sign.
    for (const char* bad : {"", "1,", ",1", "1,,2", "1,16", "0,1", "1,x", "+1"}) EXPECT_FALSE(ParseSkins(bad)) << bad;
}

}  // namespace
}  // namespace bv::snapshot
