/*
 * Repeats the warning sound on every trigger entry, whatever the layer; a null animation is
 * skipped.
 */
#include "turn/Dangreous.h"

#include "platform/engine/GameObject.h"
#include "screens/ControlSound.h"

namespace bv {

void Dangreous::OnTriggerEnter2D(Collider2D&) {
    if (showAnim) showAnim->SetActive(true);
    ControlSound::Play(&ControlSound::PlaySoundWarning);
}

}  // namespace bv
