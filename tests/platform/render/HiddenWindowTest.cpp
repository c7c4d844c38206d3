// A minimised or hidden window stops the game, as a phone stops an app sent
// to the background, and showing it again resumes where it stood. Runs in a
// real window where SDL can open one (the dummy video driver is enough); the
// window events go in through SDL's own queue, as the window manager's do.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "actors/BallControll.h"
#include "aim/VolleyFixture.h"
#include "board/PlayGameControll.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Time.h"
#include "platform/render/Display.h"

namespace bv::test {
namespace {

// Records the application events the game's behaviours receive.
class AppEvents : public Behaviour {
public:
    std::vector<std::string> seen;
    void OnApplicationPause(bool paused) override { seen.push_back(paused ? "pause" : "resume"); }
    void OnApplicationFocus(bool focused) override { seen.push_back(focused ? "focus" : "blur"); }
    std::string_view TypeName() const override { return "AppEvents"; }
};

void PushWindowEvent(SDL_WindowEventID id) {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = static_cast<Uint8>(id);
    ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
}

class HiddenWindowTest : public VolleyFixture {
protected:
    // One frame of the windowed main loop: window events, then the frame.
    void LoopFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            Display::PollEvents();
            Runtime::Get().Frame(kFrame);
        }
    }
    static std::vector<Vector2> BallPositions() {
        std::vector<Vector2> out;
        for (BallControll* b : ActiveBalls()) out.push_back(b->transform().position().xy());
        return out;
    }
};

TEST_F(HiddenWindowTest, MinimisedOrHiddenWindowStopsGameTimeAndResumesWhereItWas) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (!Display::Open({.headless = false})) GTEST_SKIP() << "no window can be opened here";
    ASSERT_NE(Open(30), nullptr);
    auto* events = GameObject::Create("AppEvents")->AddComponent<AppEvents>();
    LoopFrames(2);
    events->seen.clear();

    struct Case {
        const char* name;
        SDL_WindowEventID hide, show;
    };
    const Case cases[] = {{"minimised", SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
                          {"hidden", SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN}};
    Fire({0.5f, 2.0f});
    LoopFrames(20);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_FALSE(ActiveBalls().empty()) << "the volley should be in the air";
        PushWindowEvent(k.hide);
        LoopFrames(1);
        EXPECT_TRUE(Display::hidden());
        EXPECT_TRUE(Runtime::Get().suspended());
        const double time = Time::time();
        const int launched = c->ballShooted;
        const std::vector<Vector2> at = BallPositions();
        LoopFrames(180);  // three seconds away
        EXPECT_EQ(Time::time(), time) << "game time ran on while hidden";
        EXPECT_EQ(c->ballShooted, launched) << "the launcher kept firing unseen";
        EXPECT_EQ(BallPositions(), at) << "balls flew on unseen";
        // Nothing else told the game: it still hears that it went to the background.
        EXPECT_EQ(events->seen, (std::vector<std::string>{"blur", "pause"}));

        PushWindowEvent(k.show);
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        LoopFrames(1);
        EXPECT_FALSE(Runtime::Get().suspended());
        EXPECT_EQ(Time::time(), time) << "showing the window skipped time";
        EXPECT_EQ(events->seen, (std::vector<std::string>{"blur", "pause", "focus", "resume"}));
        LoopFrames(10);
        EXPECT_NEAR(Time::time(), time + 10 * kFrame, 1e-4);
        EXPECT_NE(BallPositions(), at) << "the volley did not resume";
        events->seen.clear();
    }
    Display::Close();
}

}  // namespace
}  // namespace bv::test
