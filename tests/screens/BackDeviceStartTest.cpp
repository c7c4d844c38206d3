// The home screen's back key and quit confirmation.
#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/Runtime.h"
#include "screens/BackDeviceGame.h"
#include "screens/BackDeviceStart.h"
#include "screens/ScreensFixture.h"

namespace bv::test {
namespace {

using HomeBackKey = ScreensFixture;

// Lives outside the tests so that the hook, which captures nothing, can count into it. The table
// test sets it back to zero for each row.
int startHides = 0;

struct HomeRow {
    const char* name;
    // The number that must stand just before the key press, checked after the arrangement has run.
    int status;
    std::function<void(ScreensFixture&)> arrange;  // on the home screen at rest
    int statusAfter;
    bool quitUpAfter;
    int hidesAfter;
};

// The test framework finds this by argument lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const HomeRow& r, std::ostream* os) { *os << r.name; }

const HomeRow kHomeRows[] = {
    {"RestOpensQuit", 0, [](ScreensFixture&) {}, 1, true, 0},
    {"QuitUpAnswersNo", 1, [](ScreensFixture& f) { f.Press("ButtonOutGame"); }, 0, false, 0},
    {"MoreGamesHidesOverlay", 2, [](ScreensFixture&) { BackDeviceStart::status = 2; }, 0, false, 1},
    {"MoreGamesOverQuitKeepsQuit", 2,
     [](ScreensFixture& f) {
         f.Press("ButtonOutGame");
         // Written directly while the quit panel is up. One key press then hides only the overlay,
         // and the number falls back to 1 rather than 0 because the panel below is still open.
         BackDeviceStart::status = 2;
     },
     1, true, 1},
    {"OtherDoesNothing", 5, [](ScreensFixture&) { BackDeviceStart::status = 5; }, 5, false, 0},
};

class HomeBackKeyTable : public ScreensFixture, public ::testing::WithParamInterface<HomeRow> {};

TEST_P(HomeBackKeyTable, BackKeyActsOnTheStatus) {
    const HomeRow& row = GetParam();
    startHides = 0;
    BackDeviceStart::status = 7;  // left over from anywhere: the screen resets it
    OpenHome();
    // After the launch: the cross-promotion loader installs its own hook there.
    BackDeviceGame::hideSmartMoreApp = [] { ++startHides; };
    EXPECT_EQ(BackDeviceStart::status, 0);
    row.arrange(*this);
    // Fatal, because the checks after the key press mean nothing if the arrangement did not reach
    // its state.
    ASSERT_EQ(BackDeviceStart::status, row.status);
    Back();
    EXPECT_EQ(BackDeviceStart::status, row.statusAfter);
    EXPECT_EQ(Active("panelOutGame"), row.quitUpAfter);
    EXPECT_EQ(startHides, row.hidesAfter);
    EXPECT_FALSE(Runtime::Get().quitRequested()) << "the back key never quits by itself";
}

INSTANTIATE_TEST_SUITE_P(Rows, HomeBackKeyTable, ::testing::ValuesIn(kHomeRows),
                         [](const ::testing::TestParamInfo<HomeRow>& i) { return std::string(i.param.name); });

TEST_F(HomeBackKey, OpensClosesAndOpensTheQuitConfirmation) {
    OpenHome();
    // The third press shows that closing the panel leaves the key able to open it again.
    for (bool up : {true, false, true}) {
        Back();
        EXPECT_EQ(Active("panelOutGame"), up);
        EXPECT_EQ(BackDeviceStart::status, up ? 1 : 0);
    }
}

TEST_F(HomeBackKey, QuitConfirmationAnswers) {
    OpenHome();
    Press("ButtonOutGame");
    ASSERT_TRUE(Active("panelOutGame"));
    EXPECT_EQ(BackDeviceStart::status, 1);
    Press("OutGameNo");
    EXPECT_FALSE(Active("panelOutGame"));
    EXPECT_EQ(BackDeviceStart::status, 0);
    EXPECT_FALSE(Runtime::Get().quitRequested());

    // Yes comes last because the quit request stays set on the shared runtime, which would spoil
    // the check after No.
    Press("ButtonOutGame");
    Press("OutGameYes");
    EXPECT_TRUE(Runtime::Get().quitRequested());
}

}  // namespace
}  // namespace bv::test
