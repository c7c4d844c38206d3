#include "profile/Bootrap.h"

#include "platform/engine/SceneManager.h"
#include "platform/engine/SingleInstance.h"
#include "profile/AppInitInfo.h"
#include "scenes/SceneIndex.h"

namespace bv {

void Bootrap::Awake() {
    if (!KeepFirstInstance(Instance, this)) return;
    AppInitInfo::InitInfo();
}

void Bootrap::Start() {
    if (Instance != this) return;
    // The launch scene is never opened again; hand over to the next screen.
    SceneManager::LoadScene(scenes::nextAfterLaunch);
}

void Bootrap::OnDestroy() { ReleaseInstance(Instance, this); }

}  // namespace bv
