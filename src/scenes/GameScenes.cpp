#include "scenes/GameScenes.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"

namespace bv {

void RegisterGameScenes() {
    SceneManager::Register(0, "Launch", [] { GameObject::Create("Launch"); });
}

void StartGame(const GameStart&) { SceneManager::LoadScene(0); }

}  // namespace bv
