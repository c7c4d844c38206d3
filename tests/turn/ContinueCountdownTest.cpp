// The continue offer's countdown as the player sees it: the radial fill
// shrinks with the time left and whole seconds stand beside it, counting
// down to the lost form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "aim/VolleyFixture.h"
#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "turn/ControlContinue.h"

namespace bv::test {
namespace {

using ContinueCountdownTest = VolleyFixture;

TEST_F(ContinueCountdownTest, FillAndWholeSecondsCountDownTogether) {
    ASSERT_NE(Open(3), nullptr);
    auto* cc = c->panelContinue->GetComponent<ControlContinue>();
    ASSERT_NE(cc, nullptr);
    ASSERT_NE(cc->txtTimeLeft, nullptr);
    ASSERT_NE(cc->imgTimeRun, nullptr);
    const float length = cc->timeBuyRubyStart;
    ASSERT_GT(length, 2.0f);
    c->panelContinue->SetActive(true);
    EXPECT_EQ(cc->txtTimeLeft->text, std::to_string(static_cast<int>(std::ceil(length))));
    // Every whole second shown while its second runs, rounded up.
    for (float at : {0.5f, 1.5f, 2.5f}) {
        SCOPED_TRACE(at);
        StepSeconds(at - (length - cc->timeBuyRuby));
        // Half a second into a second: far from any edge, so frame steps cannot blur it.
        EXPECT_EQ(cc->txtTimeLeft->text, std::to_string(static_cast<int>(std::ceil(length - at))));
        EXPECT_NEAR(cc->imgTimeRun->fillAmount, (length - at) / length, 0.02f);
    }
    ASSERT_TRUE(StepUntil([&] { return !c->panelContinue->activeSelf(); }, 60 * 10));
    EXPECT_EQ(cc->txtTimeLeft->text, "0");
}

}  // namespace
}  // namespace bv::test
