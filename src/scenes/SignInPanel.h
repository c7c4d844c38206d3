#pragma once
// The daily sign-in panel of the home screen: ten day tiles (days 7 and 10
// large), the claim, video and close buttons, and the reward pop-ups.
//
// Names, for scripts: "SignInGet", "SignInVideo", "SignInClose"; the panel
// root "panelSignIn"; tiles "day<N>BG" with marks "day<N>Select"; pop-ups
// "awardBricks", "awardRocket", "awardRemoveTwo", "awardRemoveOne",
// "awardAddBall", "awardAll" (press to hide).
namespace bv {

class GameObject;

// Builds the panel, inactive, on a canvas of its own; returns its root.
GameObject* BuildSignInPanel();

}  // namespace bv
