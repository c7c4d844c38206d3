/*
 * Builds two cloud backup panels, one showing a code for moving progress to another device and one
 * taking such a code to restore the progress behind it, with the buttons that open them. Button
 * presses pass requests on to CloudBackup, and no callback comes back: while a panel is active,
 * its Update reads the service's state and rewrites the texts from it. Opening a panel means
 * activating its root, so OnEnable and OnDisable do the set-up and clean-up, including
 * BackDeviceStart::status, which the panels share with the home screen's back key. A restore that
 * completes while its panel is open reloads the home scene.
 */
#include "scenes/CloudPanels.h"

#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "profile/StoredProgress.h"
#include "scenes/SceneIndex.h"
#include "scenes/UiBuild.h"
#include "screens/BackDeviceStart.h"
#include "screens/ControlSound.h"
#include "services/CloudBackup.h"

namespace bv {
namespace {

// Both ways of typing depend on this: the on-screen keys are laid out in this order, and keyboard
// text is filtered by it. It holds capitals only, without 0, 1, I, L and O.
constexpr std::string_view kAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";  // the service's code characters
// Counts the plain characters, without dashes. The dash positions in Grouped and the wording in
// Check are written for 12 and have to change with it.
constexpr std::size_t kCodeLength = 12;
constexpr Color kNoteColor = Color::FromBytes(190, 200, 220);
constexpr Color kCodeColor = Color::FromBytes(255, 214, 90);

// Lays a text over the whole button by copying its rect's size, so the button must already have
// its UIRect. The Text is returned because some captions change later, such as the backup
// toggle's.
Text* Caption(Button* b, std::string_view text, float size) {
    Text* t = ui::MakeText(std::string(b->gameObject().name()) + "Text", &b->transform(), text, {0, 0},
                           b->gameObject().GetComponent<UIRect>()->sizeDelta, size);
    // The text covers the button, so it must not take the press meant for it.
    t->raycastTarget = false;
    return t;
}

// Starts out empty; the caller or the panel's Update fills it in.
Text* Note(std::string_view name, Transform* parent, Vector2 at, Vector2 size, float font, Color color = kNoteColor) {
    Text* t = ui::MakeText(name, parent, "", at, size, font, color);
    t->style = FontStyle::Regular;
    t->raycastTarget = false;
    return t;
}

// "ABCD-EFGH-JK" from the plain characters typed so far.
std::string Grouped(const std::string& plain) {
    std::string out;
    // Runs over the full length, not just what was typed, so the entry keeps its shape: "AB" gives
    // "AB__-____-____", and an empty string gives blanks alone.
    for (std::size_t i = 0; i < kCodeLength; ++i) {
        if (i == 4 || i == 8) out += '-';
        out += i < plain.size() ? plain[i] : '_';
    }
    return out;
}

// With level 12, 30 stars, 500 bricks and one skin this gives "Level 12   30 stars   500 bricks
// 1 skin"; zero skins takes the plural.
std::string SummaryLine(const snapshot::Summary& s) {
    return "Level " + std::to_string(s.level) + "   " + std::to_string(s.stars) + " stars   " +
           std::to_string(s.bricks) + " bricks   " + std::to_string(s.skins.size()) +
           (s.skins.size() == 1 ? " skin" : " skins");
}

// While a cloud panel is open the home screen's back key closes it (the
// home back-key handler leaves this status alone) instead of asking to quit.
constexpr int kBackStatusCloudPanel = 20;

// Borrows the shared back-key status for as long as a panel is open. Open and Close may be
// repeated without harm, since held lets just the first of each take effect.
struct BackKeyCloses {
    int previous = 0;
    bool held = false;
    void Open() {
        // A second Open would otherwise save the panel's own status as the previous one, and Close
        // could then no longer give the home screen its status back.
        if (held) return;
        previous = BackDeviceStart::status;
        BackDeviceStart::status = kBackStatusCloudPanel;
        held = true;
    }
    void Close() {
        if (!held) return;
        // If something else has changed the status since Open, that newer value is left alone.
        if (BackDeviceStart::status == kBackStatusCloudPanel) BackDeviceStart::status = previous;
        held = false;
    }
};

class TransferPanel : public Behaviour {
public:
    Text* code = nullptr;
    Text* expiry = nullptr;
    Text* status = nullptr;
    Text* toggle = nullptr;
    Text* deleteText = nullptr;
    bool deleteArmed = false;

    // enabled() is read again after the switch, so a code is requested when backups have just been
    // turned on and not when they have been turned off.
    void Toggle() {
        ControlSound::Play(&ControlSound::PlaySoundButton);
        CloudBackup& c = CloudBackup::Instance();
        c.SetEnabled(!c.enabled());
        if (c.enabled()) c.RequestCode();
    }
    void Delete() {
        ControlSound::Play(&ControlSound::PlaySoundButton);
        // A second press confirms: the backup cannot be brought back.
        if (!deleteArmed) {
            // Update turns this flag into the "Press again to delete" caption. It stays set until
            // the second press or until the panel is opened again.
            deleteArmed = true;
            return;
        }
        deleteArmed = false;
        CloudBackup::Instance().DeleteBackup();
    }
    std::string_view TypeName() const override { return "TransferPanel"; }

protected:
    BackKeyCloses back;
    void OnDisable() override { back.Close(); }
    void OnEnable() override {
        back.Open();
        deleteArmed = false;
        CloudBackup& c = CloudBackup::Instance();
        if (c.enabled()) c.RequestCode();
        // Fills the texts at once, so the panel does not first appear with those from its last
        // opening. This also means every Text pointer must be set before the panel is enabled.
        Update();
    }
    void Update() override {
        if (Input::GetBackKeyDown()) {
            // Deactivating the root leads to OnDisable, which hands the back-key status back.
            gameObject().SetActive(false);
            return;
        }
        const CloudBackup& c = CloudBackup::Instance();
        const auto& k = c.code();
        if (!c.enabled()) {
            code->text = "";
            expiry->text = "";
            // Once backups are off, the result of a deletion is still worth showing, so its
            // message replaces the plain line unless no deletion was begun.
            status->text = c.deletion().phase == CloudBackup::Phase::Idle ? "Backups are off." : c.deletion().message;
        } else if (k.phase == CloudBackup::Phase::Done) {
            code->text = k.code;
            expiry->text = "Works once, until " + k.expiresAt;
            status->text = c.note();
        } else if (k.phase == CloudBackup::Phase::Failed) {
            code->text = "";
            expiry->text = "";
            status->text = k.message;
        } else {
            // Covers both a request under way and one not yet begun, so an old code is not left on
            // show.
            code->text = "";
            expiry->text = "";
            status->text = "Making a code...";
        }
        // Comes after the branches above because a deletion in progress takes the status line
        // whatever state the code is in.
        if (c.deletion().phase == CloudBackup::Phase::Waiting) status->text = c.deletion().message;
        toggle->text = c.enabled() ? "Backups: On" : "Backups: Off";
        deleteText->text = deleteArmed ? "Press again to delete" : "Delete cloud backup";
    }
};

class RestorePanel : public Behaviour {
public:
    // Typing on a keyboard while the panel is open: the code's characters in
    // any case, spaces and dashes skipped, "\b" (Backspace) erases.
    struct Typing : RuntimeSystem {
        RestorePanel* panel = nullptr;
        bool HandleInput(const InputEvent& e) override {
            if (e.kind != InputEvent::Kind::Text) return false;
            // Text may hold several characters, as when pasted. "ab-1c" adds "ABC": letters are
            // raised before the lookup, while the dash and the 1 are not in the alphabet.
            // Characters beyond the twelfth are dropped.
            for (char c : e.target) {
                if (c == '\b') {
                    if (!panel->typed.empty()) panel->typed.pop_back();
                    continue;
                }
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                if (kAlphabet.find(c) != std::string_view::npos && panel->typed.size() < kCodeLength) panel->typed += c;
            }
            return true;
        }
    };
    // The runtime is given a pointer to this member, so it has to be removed again before the
    // panel goes away; OnDisable does that.
    Typing typing;
    // Pairs AddSystem with RemoveSystem and the two SetTyping calls, so neither half runs twice in
    // a row.
    bool typingOn = false;
    Text* entry = nullptr;
    Text* summary = nullptr;
    Text* status = nullptr;
    GameObject* confirm = nullptr;
    // Holds capitals from kAlphabet without dashes, at most kCodeLength of them. Grouped adds the
    // dashes for display, and PeekCode gets this plain form.
    std::string typed;
    int restoresAtOpen = 0;

    // Called by the on-screen keys, whose characters come from kAlphabet, so only the length needs
    // checking here.
    void Type(char c) {
        ControlSound::Play(&ControlSound::PlaySoundButton);
        if (typed.size() < kCodeLength) typed += c;
    }
    void Erase() {
        ControlSound::Play(&ControlSound::PlaySoundButton);
        if (!typed.empty()) typed.pop_back();
    }
    // Only a complete code is sent. The answer is not awaited here; Update picks it up from
    // peek().
    void Check() {
        ControlSound::Play(&ControlSound::PlaySoundButton);
        if (typed.size() != kCodeLength) {
            status->text = "A code has 12 characters.";
            return;
        }
        CloudBackup::Instance().PeekCode(typed);
    }
    // Restore() is given no code, so the match with the entry rests on Update, which shows this
    // button only while the peeked backup belongs to the typed code.
    void Confirm() {
        ControlSound::Play(&ControlSound::PlaySoundButton);
        CloudBackup::Instance().Restore();
    }
    std::string_view TypeName() const override { return "RestorePanel"; }

protected:
    BackKeyCloses back;
    void OnEnable() override {
        back.Open();
        typed.clear();
        restoresAtOpen = CloudBackup::Instance().restores();
        typing.panel = this;
        if (!typingOn) {
            Runtime::Get().AddSystem(&typing);
            Input::SetTyping(true);
            typingOn = true;
        }
        Update();
    }
    void OnDisable() override {
        back.Close();
        if (!typingOn) return;
        Runtime::Get().RemoveSystem(&typing);
        Input::SetTyping(false);
        typingOn = false;
    }
    void Update() override {
        if (Input::GetBackKeyDown()) {
            gameObject().SetActive(false);
            return;
        }
        const CloudBackup& c = CloudBackup::Instance();
        entry->text = Grouped(typed);
        const auto& p = c.peek();
        // A peek result counts only while the entry still equals the code it was made for. Erasing
        // one character after a check leaves 11, so the summary and the confirm button disappear.
        // The empty test stops a blank entry from matching a blank peek code.
        const bool forThis = !typed.empty() && p.code == typed;
        const bool ready = forThis && p.phase == CloudBackup::Phase::Done;
        summary->text = ready ? SummaryLine(p.summary) : "";
        // Hidden during a restore as well, so that a second press cannot start another.
        confirm->SetActive(ready && c.restore().phase != CloudBackup::Phase::Waiting);
        // The order sets the priority: a restore's message goes before the peek's. A full code
        // that has not been checked matches no branch and leaves the last text standing.
        if (c.restore().phase != CloudBackup::Phase::Idle && forThis) status->text = c.restore().message;
        else if (forThis && p.phase == CloudBackup::Phase::Failed) status->text = p.message;
        else if (forThis && p.phase == CloudBackup::Phase::Waiting) status->text = "Looking for the backup...";
        else if (ready) status->text = "Restore this progress on this device?";
        else if (typed.size() < kCodeLength) status->text = "Type the code shown on your other device.";
        // The restored progress is the home screen's now: draw it afresh.
        if (c.restores() != restoresAtOpen) {
            // Updated before the load, so another Update ahead of the scene change does not ask
            // for it again.
            restoresAtOpen = c.restores();
            SceneManager::LoadScene(scenes::kHome);
        }
    }
};

}  // namespace

// BuildCloudPanels asks this once, while building, so the home button does not come or go until
// the scene is built again. Level 3 still passes, level 4 does not.
bool ShowHomeRestore() {
    return !CloudBackup::Instance().hasAccount() && CloudBackup::Instance().started() && progress::UnlockedLevel(0) <= 3;
}

// The panels get a canvas of their own, while their opening buttons go under the caller's
// transforms. Those buttons keep raw pointers to the panel roots, so the panels must live as long
// as they do.
void BuildCloudPanels(Transform* homeCanvas, Transform* settingsBox, float transferY, float restoreY) {
    Canvas* canvas = ui::MakeCanvas("CloudCanvas", 11);
    Transform* croot = &canvas->transform();

    // Transfer.
    GameObject* transferRoot = nullptr;
    GameObject* tbox = ui::MakePanel("panelTransfer", croot, {900, 1180}, &transferRoot);
    // Must come before AddComponent: OnEnable writes through Text pointers that are set further
    // down, so the panel may not become active until they are.
    transferRoot->SetActive(false);
    auto* tp = transferRoot->AddComponent<TransferPanel>();
    Transform* t = &tbox->transform();
    ui::MakeText("transferTitle", t, "Transfer progress", {0, 480}, {800, 100}, 64)->raycastTarget = false;
    // The one line about what a backup holds and where it goes, in two rows.
    const std::string_view line = CloudBackup::kExplainLine;
    // Splits after the first sentence: for "One. Two." cut is 3, giving "One." and "Two." without
    // the space. The line must contain ". ", since npos would wrap to an empty first row and a
    // second one lacking its first letter.
    const std::size_t cut = line.find(". ");
    Note("transferExplain", t, {0, 370}, {800, 60}, 32)->text = std::string(line.substr(0, cut + 1));
    Note("transferExplain2", t, {0, 315}, {800, 60}, 32)->text = std::string(line.substr(cut + 2));
    tp->code = Note("transferCode", t, {0, 190}, {800, 120}, 84, kCodeColor);
    tp->code->style = FontStyle::Bold;
    tp->expiry = Note("transferExpiry", t, {0, 80}, {800, 100}, 38);
    tp->status = Note("transferStatus", t, {0, -10}, {800, 80}, 32);
    Button* toggle = ui::MakeButton("ButtonBackupToggle", t, "ui/button_blue", {0, -130}, {560, 116}, [tp] { tp->Toggle(); });
    tp->toggle = Caption(toggle, "Backups: On", 48);
    Button* del = ui::MakeButton("ButtonDeleteBackup", t, "ui/button_red", {0, -270}, {560, 116}, [tp] { tp->Delete(); });
    tp->deleteText = Caption(del, "Delete cloud backup", 44);
    ui::MakeButton("ButtonCloseTransfer", t, "ui/button_grey", {0, -440}, {300, 110},
                   [transferRoot] {
                       ControlSound::Play(&ControlSound::PlaySoundButton);
                       transferRoot->SetActive(false);
                   },
                   "Close", 50);

    // Restore.
    GameObject* restoreRoot = nullptr;
    GameObject* rbox = ui::MakePanel("panelRestore", croot, {960, 1500}, &restoreRoot);
    // Inactive first for the same reason as the transfer panel; here OnEnable also uses the
    // confirm button, which is made near the end.
    restoreRoot->SetActive(false);
    auto* rp = restoreRoot->AddComponent<RestorePanel>();
    Transform* r = &rbox->transform();
    ui::MakeText("restoreTitle", r, "Restore progress", {0, 660}, {860, 100}, 64)->raycastTarget = false;
    rp->entry = Note("restoreEntry", r, {0, 540}, {860, 110}, 72, kCodeColor);
    rp->entry->style = FontStyle::Bold;
    rp->status = Note("restoreStatus", r, {0, 450}, {860, 70}, 32);
    // The code's 31 characters, eight keys a row, then the delete key.
    const float step = 104;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        const char c = kAlphabet[i];
        // The 3.5 centres eight columns on the box. Key "C" has index 10, so column 2 and row 1: x
        // is -1.5 * 104 = -156 and y is 330 - 104 = 226.
        const float x = (static_cast<float>(i % 8) - 3.5f) * step;
        const float y = 330 - static_cast<float>(i / 8) * step;
        Button* key = ui::MakeButton(std::string("Key") + c, r, "ui/button_blue", {x, y}, {94, 94}, [rp, c] { rp->Type(c); });
        Caption(key, std::string(1, c), 48);
    }
    // Takes the eighth place of the fourth row, at x 364 and y 18, which 31 keys leave free. One
    // more character in the alphabet would land on it.
    Button* erase = ui::MakeButton("KeyDelete", r, "ui/button_grey", {3.5f * step, 330 - 3 * step}, {94, 94},
                                   [rp] { rp->Erase(); });
    Caption(erase, "\u2190", 48);
    ui::MakeButton("ButtonCheckCode", r, "ui/button_green", {0, -140}, {560, 116}, [rp] { rp->Check(); }, "Check code", 48);
    rp->summary = Note("restoreSummary", r, {0, -270}, {860, 90}, 40, Color::White());
    Button* confirm = ui::MakeButton("ButtonConfirmRestore", r, "ui/button_green", {0, -400}, {640, 116},
                                     [rp] { rp->Confirm(); }, "Restore this progress", 44);
    rp->confirm = &confirm->gameObject();
    confirm->gameObject().SetActive(false);
    ui::MakeButton("ButtonCloseRestore", r, "ui/button_grey", {0, -580}, {300, 110},
                   [restoreRoot] {
                       ControlSound::Play(&ControlSound::PlaySoundButton);
                       restoreRoot->SetActive(false);
                   },
                   "Close", 50);

    // The settings panel's two buttons.
    const auto open = [](GameObject* panel) {
        // Captures the pointer by value, because the returned handler outlives this call.
        return [panel] {
            ControlSound::Play(&ControlSound::PlaySoundButton);
            panel->SetActive(true);
        };
    };
    // As wide as the rows above them, with the options' caption size: one column of rows.
    ui::MakeButton("ButtonTransfer", settingsBox, "ui/button_blue", {0, transferY}, {620, 110}, open(transferRoot),
                   "Transfer progress", 42);
    ui::MakeButton("ButtonRestore", settingsBox, "ui/button_blue", {0, restoreY}, {620, 110}, open(restoreRoot),
                   "Restore progress", 42);

    // A fresh install's way in, under the quit corner.
    if (ShowHomeRestore()) {
        Button* home = ui::MakeButton("HomeRestore", homeCanvas, "ui/button_blue", {-330, -220}, {320, 90},
                                      open(restoreRoot), "Restore progress", 34);
        UIRect* rect = home->gameObject().GetComponent<UIRect>();
        // Pins the button to the top centre of the home canvas, so its position counts from there:
        // 330 to the left and 220 down.
        rect->anchorMin = rect->anchorMax = {0.5f, 1};
    }
}

}  // namespace bv
