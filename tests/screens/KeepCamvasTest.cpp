// A kept canvas outlives the scene changes that destroy everything else.
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"
#include "platform/ui/Canvas.h"
#include "scenes/SceneIndex.h"
#include "screens/KeepCamvas.h"
#include "screens/ScreensFixture.h"

namespace bv::test {
namespace {

using KeepCamvasTest = ScreensFixture;

TEST_F(KeepCamvasTest, AKeptCanvasSurvivesEverySceneChange) {
    OpenHome();
    GameObject* kept = GameObject::Create("KeptCanvas");
    kept->AddComponent<Canvas>();
    kept->AddComponent<KeepCamvas>();
    // The control: it lacks KeepCamvas, so its loss shows that the scene load really destroys
    // objects.
    GameObject* plain = GameObject::Create("PlainCanvas");
    plain->AddComponent<Canvas>();
    // The test starts at home, so going to play and back makes two real changes.
    for (int scene : {scenes::kPlay, scenes::kHome}) {
        SceneManager::LoadScene(scene);
        Frames(2);
        EXPECT_EQ(SceneManager::activeSceneIndex(), scene);
        // Comparing pointers rules out a new canvas of the same name.
        EXPECT_EQ(GameObject::Find("KeptCanvas"), kept);
        EXPECT_EQ(GameObject::Find("PlainCanvas"), nullptr);
    }
}

}  // namespace
}  // namespace bv::test
