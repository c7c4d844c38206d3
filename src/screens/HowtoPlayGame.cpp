/*
 * Steps through a fixed set of pictures, with state as the page number that the picture, label and
 * buttons follow. Each opening starts again at page 1, and BackDeviceGame::status is 7 from then
 * until ButClose sets it to 2.
 */
#include "screens/HowtoPlayGame.h"

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "screens/BackDeviceGame.h"
#include "screens/ControlSound.h"

namespace bv {
namespace {

void Show(GameObject* go, bool on) {
    if (go) go->SetActive(on);
}

}  // namespace

const Sprite* HowtoPlayGame::Page(int page) const {
    // Pages count from 1 and the array from 0, so page 9 reads index 8.
    const Sprite* const pages[kPages] = {tut1, tut2, tut3, tut4, tut5, tut6, tut7, tut8, tut9};
    return page >= 1 && page <= kPages ? pages[page - 1] : nullptr;
}

void HowtoPlayGame::ShowPage() {
    if (imgSlide) imgSlide->sprite = Page(state);
    if (text) text->text = std::to_string(state) + "/" + std::to_string(kPages);
}

void HowtoPlayGame::OnEnable() {
    state = 1;
    ShowPage();
    Show(butPrevious, false);
    Show(butNext, true);
    BackDeviceGame::status = 7;
}

void HowtoPlayGame::ButNext() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    if (state < 1 || state >= kPages) return;
    ++state;
    ShowPage();
    // Previous is hidden only on page 1, so it needs showing only on the step from 1 to 2.
    if (state == 2) Show(butPrevious, true);
    if (state == kPages) Show(butNext, false);
}

void HowtoPlayGame::ButPrevious() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    if (state < 2 || state > kPages) return;
    --state;
    ShowPage();
    // Stepping back from page 9 to 8 brings the next button back.
    if (state == kPages - 1) Show(butNext, true);
    if (state == 1) Show(butPrevious, false);
}

void HowtoPlayGame::ButClose() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    BackDeviceGame::status = 2;
    gameObject().SetActive(false);
}

}  // namespace bv
