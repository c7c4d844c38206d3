#pragma once
// The home screen's settings and quit corner: the settings button with its
// sliding panel (sound toggle, close), the quit button with its confirmation, and the
// back-key object.
//
// Button names, for scripts: "ButtonSetting", "ButtonOutGame"; settings panel
// "ButtonSound", "ButtonCloseSetting"; quit confirmation "OutGameYes",
// "OutGameNo". Panels: "panelSetting", "panelOutGame"; the back key lives on
// "BackDeviceStart".
namespace bv {

class StartGame;
class Transform;

// `homeCanvas` is the home screen's main canvas; the panels get a canvas of
// their own above it. The quit button and the back key answer through
// `startGame`, which gets the quit confirmation as its panelOutGame.
void BuildHomePanels(Transform* homeCanvas, StartGame* startGame);

}  // namespace bv
