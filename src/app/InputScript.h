#pragma once
// A replayable input script: one JSON object a line, by frame number (the
// first frame of the run is frame 0):
//   {"frame":30,"pointer":"down","x":0.0,"y":2.0}   world units; "drag", "up"
//   {"frame":90,"click":"ObjectName"}
//   {"frame":100,"key":"back"}     also "tab", "shift+tab", "left", "right", "up",
//                                  "down", "enter", "space", "r": a tap (down,
//                                  then up on the next frame), as the keyboard
//   {"frame":110,"window":"540x960"}  the window resized by the player
//   {"frame":120,"slider":0.25}
//   {"frame":150,"focus":false}  {"frame":151,"pause":true}  {"frame":200,"quit":true}
// Blank lines and lines starting with # are skipped.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Input.h"

namespace bv {

// The keys a script may tap, by name, as the keyboard maps them.
inline constexpr std::string_view kScriptKeyNames =
    "\"back\", \"tab\", \"shift+tab\", \"left\", \"right\", \"up\", \"down\", \"enter\", \"space\", \"r\"";
std::optional<NavKey> ScriptKey(std::string_view name);

struct ScriptedInput {
    long long frame = 0;
    InputEvent event;
};

class InputScript {
public:
    // A script longer than this is not a recording of play.
    static constexpr std::size_t kMaxScriptBytes = 64u << 20;

    // Parses script text; on a bad line returns false and sets error to
    // "<source>:<line>: <what is wrong>".
    bool Parse(std::string_view text, std::string_view source, std::string& error);
    bool Load(const std::filesystem::path& file, std::string& error);

    // Queues every event of `frame` on the runtime, in script order.
    void QueueFrame(long long frame);
    const std::vector<ScriptedInput>& events() const { return events_; }
    long long lastFrame() const { return events_.empty() ? -1 : events_.back().frame; }

private:
    std::vector<ScriptedInput> events_;  // sorted by frame, stable
    std::vector<InputEvent> releases_;   // key taps let go on the next frame
    size_t next_ = 0;
};

}  // namespace bv
