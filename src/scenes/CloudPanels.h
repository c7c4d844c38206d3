#pragma once
// The cloud backup's panels on the home screen:
//   "panelTransfer": what a backup holds and where it goes (one line), the
//     transfer code with its expiry, backups on/off, "Delete cloud backup";
//   "panelRestore": the code typed (keyboard, or the on-screen keys), what
//     the backup holds, and the confirmation.
// Both open from the settings panel ("Transfer progress", "Restore progress");
// a fresh install's home screen shows "Restore progress" too.
//
// Button names, for scripts: "ButtonTransfer", "ButtonRestore" (settings
// panel), "HomeRestore" (home screen); transfer panel "ButtonBackupToggle",
// "ButtonDeleteBackup", "ButtonCloseTransfer"; restore panel "Key2" ... "KeyZ"
// (one per code character), "KeyDelete", "ButtonCheckCode",
// "ButtonConfirmRestore", "ButtonCloseRestore".
namespace bv {

class Transform;

// Adds both panels on a canvas of their own, the settings panel's two buttons
// to `settingsBox` (at `transferAt` and `restoreAt`, reference pixels), and the
// home screen's restore button to `homeCanvas`.
void BuildCloudPanels(Transform* homeCanvas, Transform* settingsBox, float transferY, float restoreY);

// The restore button belongs on the home screen while the player has not got
// far (a fresh install) and has no backup of this install's own.
bool ShowHomeRestore();

}  // namespace bv
