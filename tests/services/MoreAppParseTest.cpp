// The cross-promotion answer read as a plain function over its text.
#include "services/MoreApp.h"

#include <gtest/gtest.h>

namespace bv {
namespace {

// Mixes text and number forms on purpose: rate_condition arrives as the text "5" and star as the
// number 4, and both must come out as ints. The second more_app entry is there to show that it
// doesn't replace or extend the first.
TEST(MoreAppParse, AFullAnswerFillsEveryRecord) {
    const auto info = ParseMoreApp(R"({
      "number_level_passed_to_rate": {"rate_condition": "5"},
      "smart_more_app": {
        "big_ad": {"url": "market://details?id=big", "image": "https://x/big.png"},
        "small_ad": [{"url": "market://details?id=s1", "image": "https://x/s1.png"},
                     {"url": "market://details?id=s2", "image": "https://x/s2.png"},
                     {"url": "market://details?id=s3", "image": "https://x/s3.png"}]},
      "more_app": [{"appUrl": "market://details?id=f", "title": "Featured", "description": "Fun",
                    "thumbnailUrl": "https://x/f.png", "star": 4},
                   {"appUrl": "market://details?id=second"}]
    })");
    ASSERT_TRUE(info.has_value());
    ASSERT_TRUE(info->number_level_passed_to_rate.has_value());
    EXPECT_EQ(info->number_level_passed_to_rate->rate_condition, 5);
    ASSERT_TRUE(info->smart_more_app.big_ad.has_value());
    EXPECT_EQ(info->smart_more_app.big_ad->storeUrl, "market://details?id=big");
    EXPECT_EQ(info->smart_more_app.big_ad->imageUrl, "https://x/big.png");
    ASSERT_EQ(info->smart_more_app.small_ad.size(), 3u) << "all three are kept; the panel uses two";
    EXPECT_EQ(info->smart_more_app.small_ad[2].storeUrl, "market://details?id=s3");
    ASSERT_TRUE(info->more_app.has_value());
    EXPECT_EQ(info->more_app->storeUrl, "market://details?id=f") << "only the first entry is read";
    EXPECT_EQ(info->more_app->title, "Featured");
    EXPECT_EQ(info->more_app->description, "Fun");
    EXPECT_EQ(info->more_app->imageUrl, "https://x/f.png");
    EXPECT_EQ(info->more_app->stars, 4);
}

TEST(MoreAppParse, ValuesAreReadThroughTheirTextForm) {
    struct Case {
        const char* json;
        // 0 stands both for a star that is absent and for one that can't be read as a whole
        // number, so callers can't tell the two apart.
        int stars;
        int rate;  // -1: no rate record
    };
    // Reading is all or nothing: 4.5 gives 0 rather than 4, and 99999999999, too large for a
    // 32-bit int, gives 0 rather than a clipped value. For the rate, a missing rate_condition
    // keeps the default 10, while one that is present but unreadable, such as "x", gives 0. A
    // record that isn't an object at all ("seven") still counts as present and keeps 10.
    const Case cases[] = {
        {R"({"more_app": [{"star": "4"}]})", 4, -1},
        {R"({"more_app": [{"star": 4}]})", 4, -1},
        {R"({"more_app": [{"star": "four"}]})", 0, -1},
        {R"({"more_app": [{"star": 4.5}]})", 0, -1},
        {R"({"more_app": [{"star": "99999999999"}]})", 0, -1},
        {R"({"more_app": [{"star": null}]})", 0, -1},
        {R"({"more_app": [{}], "number_level_passed_to_rate": {}})", 0, 10},
        {R"({"more_app": [{}], "number_level_passed_to_rate": {"rate_condition": "x"}})", 0, 0},
        {R"({"more_app": [{}], "number_level_passed_to_rate": {"rate_condition": 7}})", 0, 7},
        {R"({"more_app": [{}], "number_level_passed_to_rate": {"rate_condition": "-3"}})", 0, -3},
        {R"({"more_app": [{}], "number_level_passed_to_rate": "seven"})", 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto info = ParseMoreApp(c.json);
        ASSERT_TRUE(info.has_value());
        ASSERT_TRUE(info->more_app.has_value());
        EXPECT_EQ(info->more_app->stars, c.stars);
        // The record exists as soon as its key is in the answer, whatever its value. -1 is free to
        // mean "no record" here because the only negative rate in the table is -3.
        EXPECT_EQ(info->number_level_passed_to_rate.has_value(), c.rate != -1);
        if (c.rate != -1) {
            EXPECT_EQ(info->number_level_passed_to_rate->rate_condition, c.rate);
        }
    }
    // A number where a text is expected is taken as its digits.
    const auto numeric = ParseMoreApp(R"({"more_app": [{"title": 12, "appUrl": true}]})");
    ASSERT_TRUE(numeric && numeric->more_app);
    EXPECT_EQ(numeric->more_app->title, "12");
    EXPECT_EQ(numeric->more_app->storeUrl, "true");
}

TEST(MoreAppParse, MissingPartsStayAtTheirStart) {
    const auto info = ParseMoreApp(R"({"more_app": [], "smart_more_app": {}})");
    ASSERT_TRUE(info.has_value());
    EXPECT_FALSE(info->more_app.has_value()) << "an empty list leaves the featured app absent";
    EXPECT_FALSE(info->smart_more_app.big_ad.has_value());
    EXPECT_TRUE(info->smart_more_app.small_ad.empty());
    EXPECT_FALSE(info->number_level_passed_to_rate.has_value());
    // A wrong type inside a section drops only that element: big_ad as a text stays absent, the 1
    // in small_ad is passed over, and the object after it moves up to index 0.
    const auto skipped = ParseMoreApp(R"({"smart_more_app": {"big_ad": "x", "small_ad": [1, {"url": "u"}]},
                                         "more_app": ["not an object"]})");
    ASSERT_TRUE(skipped.has_value());
    EXPECT_FALSE(skipped->smart_more_app.big_ad.has_value());
    ASSERT_EQ(skipped->smart_more_app.small_ad.size(), 1u);
    EXPECT_EQ(skipped->smart_more_app.small_ad[0].storeUrl, "u");
    EXPECT_FALSE(skipped->more_app.has_value());
}

TEST(MoreAppParse, WrongShapesAreNoAnswer) {
    // The line between tolerated and refused runs at the containers: a section or list of the
    // wrong kind (smart_more_app as a list, small_ad or more_app as an object) fails the whole
    // answer, whereas a wrong element inside a proper list is skipped.
    for (const char* json : {"", "not json", "[1,2]", "\"text\"", "42", R"({"smart_more_app": []})",
                             R"({"smart_more_app": {"small_ad": {}}})", R"({"more_app": {}})", R"({"more_app": "x"})",
                             "{\"more_app\": [}"}) {
        // Declared inside the loop so that each text must produce its own reason; a message left
        // from the round before would otherwise satisfy the check.
        std::string why;
        EXPECT_FALSE(ParseMoreApp(json, &why).has_value()) << json;
        EXPECT_FALSE(why.empty()) << json;
    }
}

}  // namespace
}  // namespace bv
