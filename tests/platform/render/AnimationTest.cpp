/*
 * Plays a wall glow and a burst banner frame by frame at 1/60 s and checks the colour, scale and
 * active flag that the animations write. Each test samples the SpriteRenderer or transform midway,
 * then steps past the end to see the starting look put back. A trigger or track the component does
 * not accept is refused instead of changing the picture.
 */
#include <algorithm>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/render/Animator.h"
#include "platform/render/RenderFixture.h"
#include "platform/render/SkeletonAnimation.h"
#include "platform/render/SpriteRenderer.h"

namespace bv::test {
namespace {

class AnimationTest : public RenderFixture {};

TEST_F(AnimationTest, WallFlickerIsOneSoftGlowThatFadesBackToTheWallsColour) {
    GameObject* wall = GameObject::Create("wall");
    auto* sprite = wall->AddComponent<SpriteRenderer>();
    const Color base{0.2f, 0.3f, 0.5f, 1.0f};
    sprite->color = base;
    auto* anim = wall->AddComponent<Animator>();
    anim->Play("wallFlicker");
    std::vector<float> red;
    for (int i = 0; i < 20; ++i) {
        Step();
        red.push_back(sprite->color.r);
        EXPECT_FLOAT_EQ(sprite->color.a, 1.0f) << "a glow, not a blink";
    }
    // max_element gives the first of equal maxima, so the loop below covers everything after the
    // top of the rise; a second rise would break it.
    const auto peak = std::max_element(red.begin(), red.end());
    EXPECT_GT(*peak, base.r + 0.15f) << "the wall brightens";
    // One rise, then a steady fade: no on/off strobe.
    for (auto it = peak; it + 1 != red.end(); ++it) EXPECT_LE(*(it + 1), *it + 1e-6f);
    Step(20);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_EQ(sprite->color, base);
    LogCapture log;
    anim->SetTrigger("dance");
    EXPECT_TRUE(log.Contains("RENDER: animator on \"wall\" has no state \"dance\""));
}

TEST_F(AnimationTest, BannerCompletesOnceAndHides) {
    GameObject* banner = GameObject::Create("effectStart");
    auto* sprite = banner->AddComponent<SpriteRenderer>();
    auto* skel = banner->AddComponent<SkeletonAnimation>();
    skel->hideOnComplete = true;
    int completed = 0;
    skel->AnimationState().complete.Subscribe([&](std::string_view) { ++completed; });
    ASSERT_TRUE(skel->AnimationState().SetAnimation(0, "animation", false));
    Step(12);
    EXPECT_GT(banner->transform().localScale().x, 1.0f);  // overshoot of the burst
    Step(94);  // 1.77 s: still fading
    EXPECT_EQ(completed, 0);
    EXPECT_LT(sprite->color.a, 0.2f);
    // 12 + 94 = 106 frames is 1.77 s and 116 frames is 1.93 s, so completion has to fall between
    // these two checks.
    Step(10);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(banner->activeSelf());
    EXPECT_FLOAT_EQ(banner->transform().localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(sprite->color.a, 1.0f);  // restored for the next use of the pooled banner
    EXPECT_FALSE(skel->AnimationState().SetAnimation(1, "animation", false));
}

}  // namespace
}  // namespace bv::test
