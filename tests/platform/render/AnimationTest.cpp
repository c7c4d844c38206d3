#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/render/Animator.h"
#include "platform/render/RenderFixture.h"
#include "platform/render/SkeletonAnimation.h"
#include "platform/render/SpriteRenderer.h"

namespace bv::test {
namespace {

class AnimationTest : public RenderFixture {};

TEST_F(AnimationTest, WallFlickerFlashesForAboutASecondThenRestores) {
    GameObject* wall = GameObject::Create("wall");
    auto* sprite = wall->AddComponent<SpriteRenderer>();
    auto* anim = wall->AddComponent<Animator>();
    anim->Play("wallFlicker");
    float lowest = 1;
    for (int i = 0; i < 50; ++i) {
        Step();
        lowest = std::min(lowest, sprite->color.a);
    }
    EXPECT_LT(lowest, 0.5f);
    EXPECT_TRUE(anim->isPlaying());
    Step(15);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_FLOAT_EQ(sprite->color.a, 1.0f);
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
    Step(10);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(banner->activeSelf());
    EXPECT_FLOAT_EQ(banner->transform().localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(sprite->color.a, 1.0f);  // restored for the next use of the pooled banner
    EXPECT_FALSE(skel->AnimationState().SetAnimation(1, "animation", false));
}

}  // namespace
}  // namespace bv::test
