/*
 * Drives the shared Runtime singleton through one test's life. SetUp boots it on a new folder and
 * opens the preference and analytics stores there. The input helpers only queue events; nothing
 * reacts until a step method runs a frame, so a test queues first and steps afterwards. TearDown
 * undoes the global state so the next test starts from the same point.
 */
#include "support/RuntimeFixture.h"

#include <chrono>

#include "platform/engine/Input.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/services/Analytics.h"
#include "platform/services/Clock.h"

namespace bv::test {

void RuntimeFixture::SetUp() {
    data_ = std::make_unique<TempDir>();
    RuntimeConfig config;
    config.headless = true;
    config.seed = seed;
    config.dataDir = data_->path();
    // The singleton outlives each fixture, so whatever an earlier test left in it is dropped
    // before this boot.
    Runtime::Get().Reset();
    Runtime::Get().Boot(config);
    PlayerPrefs::Instance().Open(data_->path());
    Analytics::Instance().Open(data_->path());
    using namespace std::chrono;
    Clock::SetFixed(local_days{year{2026} / 12 / 23} + hours{10});
}

void RuntimeFixture::TearDown() {
    Runtime::Get().Reset();
    PlayerPrefs::Instance().Close();
    Analytics::Instance().Close();
    Clock::UseRealTime();
    // The folder goes last, once both stores that were opened in it are closed.
    data_.reset();
}

void RuntimeFixture::Step(int frames) {
    for (int i = 0; i < frames; ++i) Runtime::Get().Frame(kFrame);
}

// The predicate is tested before each frame and once more after the last, so a condition that
// already holds costs no frame, and maxFrames of 0 still gives an answer.
bool RuntimeFixture::StepUntil(const std::function<bool()>& pred, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (pred()) return true;
        Runtime::Get().Frame(kFrame);
    }
    return pred();
}

void RuntimeFixture::StepSeconds(float seconds) {
    // Only whole frames run, so the end may be overshot by part of one. The 1e-9 slack stops a
    // rounding error just short of the end from adding another frame.
    double end = Time::unscaledTime() + seconds;
    while (Time::unscaledTime() + 1e-9 < end) Runtime::Get().Frame(kFrame);
}

namespace {
void QueuePointer(PointerPhase phase, Vector2 at, bool world) {
    Runtime::Get().QueueInput(InputEvent::PointerAt(phase, at, world));
}
}  // namespace

void RuntimeFixture::PointerDown(Vector2 w) { QueuePointer(PointerPhase::Down, w, true); }
void RuntimeFixture::PointerDrag(Vector2 w) { QueuePointer(PointerPhase::Drag, w, true); }
void RuntimeFixture::PointerUp(Vector2 w) { QueuePointer(PointerPhase::Up, w, true); }
void RuntimeFixture::PointerDownScreen(Vector2 p) { QueuePointer(PointerPhase::Down, p, false); }
void RuntimeFixture::PointerDragScreen(Vector2 p) { QueuePointer(PointerPhase::Drag, p, false); }
void RuntimeFixture::PointerUpScreen(Vector2 p) { QueuePointer(PointerPhase::Up, p, false); }

void RuntimeFixture::Click(const std::string& objectName) {
    Runtime::Get().QueueInput(InputEvent::ClickOn(objectName));
}

void RuntimeFixture::BackKey() {
    InputEvent e;
    e.kind = InputEvent::Kind::BackKey;
    Runtime::Get().QueueInput(e);
}

void RuntimeFixture::SetSlider(float value) {
    InputEvent e;
    e.kind = InputEvent::Kind::Slider;
    e.value = value;
    Runtime::Get().QueueInput(e);
}

}  // namespace bv::test
