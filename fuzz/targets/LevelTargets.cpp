// Level texts, "ball_starting" and the saved board, each through the play
// screen that reads it: the screen either refuses the content or comes up
// with a sound record, survives a volley and saves what it holds.
#include <string>

#include "FuzzTargets.h"
#include "board/PlayGameControll.h"
#include "platform/prefs/PlayerPrefs.h"
#include "targets/PlayHarness.h"

namespace bv::fuzz {
namespace {

// Frames after the release: enough for a short volley to fly, hit and land.
constexpr int kVolleyFrames = 90;

// A small level that any starting-ball count can play.
constexpr std::string_view kPlainLevel = "1,0,1,0,1,0,1,0,1.3,0,3,0,3,0,3,0,3";

// Plays the opened screen for one volley and checks the record, the screen and
// a save of what is left. "" when every step was sane.
std::string PlayAndSave(PlayHarness& h, PlayGameControll* c) {
    if (!c) return "the play screen did not come up";
    if (std::string broken = RecordBroken(*c); !broken.empty()) return "after the start: " + broken;
    if (std::string broken = ScreenBroken(*c); !broken.empty()) return "after the start: " + broken;
    h.Fire(0.4f, 1.0f);
    h.Step(kVolleyFrames);
    c = PlayGameControll::instane;
    if (!c) return "";  // the level ended and the screen moved on
    if (std::string broken = RecordBroken(*c); !broken.empty()) return "after a volley: " + broken;
    if (std::string broken = ScreenBroken(*c); !broken.empty()) return "after a volley: " + broken;
    c->SaveGame();
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    if (std::string broken = SaveRoundTripBroken(*c, prefs.GetString("h"), prefs.GetString("i")); !broken.empty())
        return "after a volley: " + broken;
    return "";
}

std::string Finish(PlayHarness& h, std::string broken) {
    h.Close();
    return broken;
}

}  // namespace

std::string LevelText(std::string_view input) {
    PlayHarness& h = PlayHarness::Instance();
    h.Write("ball_starting", "10");
    h.Write("mapdata1", input);
    PlayGameControll* c = h.Open(1);
    if (h.Refused()) return Finish(h, "");
    return Finish(h, PlayAndSave(h, c));
}

std::string BallStarting(std::string_view input) {
    PlayHarness& h = PlayHarness::Instance();
    h.Write("ball_starting", input);
    h.Write("mapdata1", kPlainLevel);
    PlayGameControll* c = h.Open(1);
    if (h.Refused()) return Finish(h, "");
    if (!c) return Finish(h, "the play screen did not come up");
    if (PlayGameControll::totalBall < 1)
        return Finish(h, "level 1 started with " + std::to_string(PlayGameControll::totalBall) + " balls");
    return Finish(h, PlayAndSave(h, c));
}

std::string SavedBoard(std::string_view input) {
    // "codes.numbers", as a level text: the two saved lists "h" and "i".
    static std::string codes, numbers;
    const size_t stop = input.find('.');
    codes = std::string(input.substr(0, stop));
    numbers = stop == std::string_view::npos ? "" : std::string(input.substr(stop + 1));
    PlayHarness& h = PlayHarness::Instance();
    h.Write("ball_starting", "10");
    h.Write("mapdata1", kPlainLevel);
    PlayGameControll* c = h.Open(1, [] {
        PlayerPrefs& prefs = PlayerPrefs::Instance();
        prefs.SetInt("b", 1);
        prefs.SetInt("j", 1);
        prefs.SetInt("o", 1);
        prefs.SetInt("e", 1);
        prefs.SetInt("f", 10);
        prefs.SetInt("d", 0);
        prefs.SetInt("g", 0);
        prefs.SetFloat("m", 0.0f);
        prefs.SetFloat("n", -5.6f);
        prefs.SetString("h", codes);
        prefs.SetString("i", numbers);
    });
    if (!c) return Finish(h, "the saved game did not come up");
    // Read back and saved again at once, the board must be the same.
    c->SaveGame();
    PlayerPrefs& prefs = PlayerPrefs::Instance();
    if (std::string broken = SaveRoundTripBroken(*c, prefs.GetString("h"), prefs.GetString("i")); !broken.empty())
        return Finish(h, "resumed and saved: " + broken);
    return Finish(h, PlayAndSave(h, c));
}

}  // namespace bv::fuzz
