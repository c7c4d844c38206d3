/*
 * Claims the shared instance in Awake and gives it up in OnDestroy; a duplicate ignores focus
 * changes, and losing focus changes nothing.
 */
#include "services/CheckAdsFull.h"

#include "board/PlayGameControll.h"
#include "platform/engine/SingleInstance.h"

namespace bv {

void CheckAdsFull::Awake() { KeepFirstInstance(instance, this); }

void CheckAdsFull::OnDestroy() { ReleaseInstance(instance, this); }

void CheckAdsFull::OnApplicationFocus(bool focused) {
    if (focused && instance == this) PlayGameControll::finishAdsVideo = false;
}

}  // namespace bv
