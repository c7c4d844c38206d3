/*
 * Turns the state of the controller, the endless run, the autoplay counters and the clock into a
 * short indented text. One branch picks the headline: endless run, level, or just the screen name.
 * The play, time and picture lines follow whichever was chosen.
 */
#include "app/StateDump.h"

#include <cstdio>
#include <string>

#include "app/Autoplay.h"
#include "board/PlayGameControll.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "turn/EndPanels.h"
#include "turn/EndlessRun.h"

namespace bv {

std::string RunSummary(const std::string& picture, int pictureWritten) {
    std::string out;
    auto line = [&out](const std::string& text) { out += "  " + text + "\n"; };
    const PlayGameControll* c = PlayGameControll::instane;
    const std::string outcome = EndPanels::OutcomeName();
    // Tested before the controller, because an endless run uses a controller too and would
    // otherwise be reported as a level.
    if (EndlessRun::Active() || EndlessRun::Over()) {
        line("Endless run: " + std::string(EndlessRun::Over() ? "over" : "still going") + " at turn " +
             std::to_string(EndlessRun::Turn()));
        // The live score is preferred; the run's stored last score serves when no controller
        // exists.
        line("Score " + std::to_string(c ? c->score : EndlessRun::LastScore()) + " (best " +
             std::to_string(EndlessRun::BestScore()) + ")");
    } else if (c) {
        line("Level " + std::to_string(PlayGameControll::levelPlaying) + ": " + outcome);
        line("Score " + std::to_string(c->score) + ", stars " + std::to_string(c->star) + " of 3");
    } else {
        line("Screen: " + SceneManager::activeSceneName());
    }
    const AutoplayStats& a = GetAutoplayStats();
    std::string play;
    if (a.volleysFired > 0) play = "Turns " + std::to_string(a.volleysFired) + ", ";
    if (c) play += "balls " + std::to_string(PlayGameControll::totalBall);
    if (!play.empty()) line(play);
    char time[96];
    std::snprintf(time, sizeof time, "Time %.1f s of game time (%lld frames)", Time::time(), Time::frameCount());
    line(time);
    // An empty path leaves the line out altogether, and pictureWritten is then not looked at.
    if (!picture.empty())
        line(pictureWritten == 0 ? "Picture of the last frame: " + picture : "No picture: could not write " + picture);
    return out;
}

}  // namespace bv
