/*
 * Fills one level button from the shared unlock count and the stored stars, and on a press hands
 * the chosen level to the play screen. levelUnlock and levelCount are static, so they must be set
 * before SetData() runs on a button.
 */
#include "screens/SelectLevel.h"

#include <algorithm>
#include <string>

#include "board/PlayGameControll.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "screens/ControlSound.h"

namespace bv {

int SelectLevel::HighlightedLevel() {
    // With 20 levels and levelUnlock = 21, level 20 is highlighted. A levelCount of 0 turns this
    // limit off.
    if (levelCount > 0 && levelUnlock > levelCount) return levelCount;
    return levelUnlock;
}

int SelectLevel::StoredStars(int index) {
    const int n = PlayerPrefs::Instance().GetInt(std::to_string(index));
    if (n < 0 || n > 3) {
        Log::Warning("HOME", "stored stars of level " + std::to_string(index) + " are " + std::to_string(n) +
                                 ", outside 0..3; showing " + std::to_string(std::clamp(n, 0, 3)));
        return std::clamp(n, 0, 3);
    }
    return n;
}

void SelectLevel::SetData(int index) {
    level = index;
    gameObject().SetName("Level" + std::to_string(index));
    if (txtLevel) txtLevel->text = std::to_string(index);
    // With levelUnlock = 5, level 5 is open and level 6 is locked.
    const bool locked = levelUnlock < index;
    if (imgLock) imgLock->gameObject().SetActive(locked);
    if (button) {
        button->interactable = !locked;
        button->focusOrder = index;  // Tab follows the path of levels through the snaking rows
    }
    const int lit = locked ? 0 : StoredStars(index);
    for (size_t i = 0; i < stars.size(); ++i) {
        Image* slot = stars[i];
        if (!slot) continue;
        slot->gameObject().SetActive(!locked);
        slot->sprite = static_cast<int>(i) < lit ? starOn : starOff;
    }
    if (effect) effect->SetActive(index == HighlightedLevel());
}

void SelectLevel::Level() {
    ControlSound::Play(&ControlSound::PlaySoundButton);
    // Set before the panel is shown, because showing the loading panel starts loading the play
    // scene.
    PlayGameControll::levelPlaying = level;
    if (panelLoading) panelLoading->SetActive(true);
}

}  // namespace bv
