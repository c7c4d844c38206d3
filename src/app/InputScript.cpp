/*
 * Replays scripted input: text with one JSON object a line becomes a list of events, which is
 * handed out frame by frame. Load reads the file and passes it to Parse, which checks each line
 * through ReadEvent and sorts the result by frame. QueueFrame then moves the cursor next_ along
 * that list and feeds the runtime, so it has to be called with rising frame numbers. Key releases
 * wait in releases_ from one call to the next.
 */
#include "app/InputScript.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/engine/FileRead.h"
#include "platform/engine/Runtime.h"
#include "platform/render/Display.h"

namespace bv {

// Names match exactly, in lower case. "back" is not in the table because ReadEvent handles it
// before asking here. The error for an unknown key lists kScriptKeyNames, not this table, so a new
// key needs both.
std::optional<NavKey> ScriptKey(std::string_view name) {
    struct Named {
        std::string_view name;
        NavKey key;
    };
    static constexpr Named kKeys[] = {
        {"tab", NavKey::Next},     {"shift+tab", NavKey::Previous}, {"left", NavKey::Left},
        {"right", NavKey::Right},  {"up", NavKey::Up},              {"down", NavKey::Down},
        {"enter", NavKey::Select}, {"space", NavKey::Select},       {"r", NavKey::Recall},
    };
    for (const Named& k : kKeys)
        if (k.name == name) return k.key;
    return std::nullopt;
}

namespace {

// Fills `why` exactly when it returns false; Parse relies on that and looks only at `why`. The
// first known key in the order tested here decides the event, so a line with both "pointer" and
// "click" is a pointer event and its "click" is ignored. On failure `out` may be half filled.
bool ReadEvent(const nlohmann::json& j, ScriptedInput& out, std::string& why) {
    if (!j.is_object()) {
        why = "expected a JSON object";
        return false;
    }
    auto frame = j.find("frame");
    // A number written as 12.0 is a float to the JSON library and is refused.
    if (frame == j.end() || !frame->is_number_integer() || frame->get<long long>() < 0) {
        why = "\"frame\" must be a whole number 0 or above";
        return false;
    }
    out.frame = frame->get<long long>();
    InputEvent& e = out.event;
    if (auto p = j.find("pointer"); p != j.end()) {
        // A value that is not a string becomes "", which matches no phase and ends in the error
        // below, where get would have thrown.
        const std::string phase = p->is_string() ? p->get<std::string>() : "";
        if (phase == "down") e.phase = PointerPhase::Down;
        else if (phase == "drag") e.phase = PointerPhase::Drag;
        else if (phase == "up") e.phase = PointerPhase::Up;
        else {
            why = "\"pointer\" must be \"down\", \"drag\" or \"up\"";
            return false;
        }
        auto x = j.find("x"), y = j.find("y");
        if (x == j.end() || y == j.end() || !x->is_number() || !y->is_number()) {
            why = "a pointer event needs numbers \"x\" and \"y\" (world units)";
            return false;
        }
        constexpr double kFloatMax = std::numeric_limits<float>::max();
        // Compared as doubles before the conversion, because converting a double outside float's
        // range is undefined. 1e39 is valid JSON but stops here.
        if (std::fabs(x->get<double>()) > kFloatMax || std::fabs(y->get<double>()) > kFloatMax) {
            why = "\"x\" and \"y\" must be within float range";
            return false;
        }
        e.kind = InputEvent::Kind::Pointer;
        e.position = {x->get<float>(), y->get<float>()};
        e.inWorldUnits = true;
    } else if (auto c = j.find("click"); c != j.end()) {
        if (!c->is_string() || c->get<std::string>().empty()) {
            why = "\"click\" must name an object";
            return false;
        }
        e.kind = InputEvent::Kind::Click;
        e.target = c->get<std::string>();
    } else if (auto k = j.find("key"); k != j.end()) {
        const std::string name = k->is_string() ? k->get<std::string>() : "";
        if (name == "back") {
            e.kind = InputEvent::Kind::BackKey;
        } else if (const std::optional<NavKey> nav = ScriptKey(name)) {
            // A tap: down now, up on the next frame (see QueueFrame).
            e.kind = InputEvent::Kind::Nav;
            e.nav = *nav;
            e.phase = PointerPhase::Down;
        } else {
            why = "\"key\" must be one of " + std::string(kScriptKeyNames);
            return false;
        }
    } else if (auto t = j.find("text"); t != j.end()) {
        if (!t->is_string() || t->get<std::string>().empty() || t->get<std::string>().size() > 256) {
            why = "\"text\" must be 1 to 256 characters typed";
            return false;
        }
        e.kind = InputEvent::Kind::Text;
        e.target = t->get<std::string>();
    } else if (auto w = j.find("window"); w != j.end()) {
        int width = 0, height = 0;
        char tail = 0;
        const std::string size = w->is_string() ? w->get<std::string>() : "";
        // The extra %c catches trailing text: "540x960" fills two fields and passes, "540x960px"
        // fills three and "540" only one.
        if (std::sscanf(size.c_str(), "%dx%d%c", &width, &height, &tail) != 2 || width <= 0 || height <= 0 ||
            width > 16384 || height > 16384) {
            why = "\"window\" must be a size like \"540x960\"";
            return false;
        }
        e.kind = InputEvent::Kind::Resize;
        // The size travels in the position field and QueueFrame casts it back to int; whole
        // numbers up to 16384 are exact in a float.
        e.position = {static_cast<float>(width), static_cast<float>(height)};
    } else if (auto s = j.find("slider"); s != j.end()) {
        if (!s->is_number() || s->get<double>() < 0 || s->get<double>() > 1) {
            why = "\"slider\" must be a number from 0 to 1";
            return false;
        }
        e.kind = InputEvent::Kind::Slider;
        e.value = s->get<float>();
    } else if (auto f = j.find("focus"); f != j.end() && f->is_boolean()) {
        // The type test sits in the condition, so "focus": 1 is not taken here and ends in the "no
        // event" error. "pause" and "visible" work the same way.
        e.kind = InputEvent::Kind::Focus;
        e.flag = f->get<bool>();
    } else if (auto pz = j.find("pause"); pz != j.end() && pz->is_boolean()) {
        e.kind = InputEvent::Kind::Pause;
        e.flag = pz->get<bool>();
    } else if (auto v = j.find("visible"); v != j.end() && v->is_boolean()) {
        e.kind = InputEvent::Kind::Visible;
        e.flag = v->get<bool>();
    } else if (auto q = j.find("quit"); q != j.end() && q->is_boolean() && q->get<bool>()) {
        // Only true counts: "quit": false is no event and is refused.
        e.kind = InputEvent::Kind::Quit;
    } else {
        why = "no event: expected \"pointer\", \"click\", \"key\", \"text\", \"slider\", \"window\", \"focus\", \"pause\", \"visible\" or \"quit\"";
        return false;
    }
    return true;
}

}  // namespace

// All or nothing: the old events go first, and one bad line empties the list again, so a script
// never runs in part.
bool InputScript::Parse(std::string_view text, std::string_view source, std::string& error) {
    events_.clear();
    next_ = 0;
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines are counted too, so that the number in a message matches the
        // file.
        ++number;
        auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        // The false turns exceptions off; bad text gives a discarded value instead, tested below.
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        std::string why;
        ScriptedInput item;
        if (j.is_discarded())
            why = "not valid JSON";
        else
            ReadEvent(j, item, why);
        if (!why.empty()) {
            error = std::string(source) + ":" + std::to_string(number) + ": " + why;
            events_.clear();
            return false;
        }
        // Kept with the event so that a failure during play can still name its script line.
        item.event.source = std::string(source) + ":" + std::to_string(number);
        events_.push_back(std::move(item));
    }
    // Lines may stand in any frame order. The sort must be stable: a "down" and an "up" on the
    // same frame have to keep their order in the script.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const ScriptedInput& a, const ScriptedInput& b) { return a.frame < b.frame; });
    return true;
}

// When the file cannot be read, Parse is not reached and the events loaded before stay in place.
bool InputScript::Load(const std::filesystem::path& file, std::string& error) {
    FileReadError why;
    std::optional<std::string> text = ReadRegularFile(file, kMaxScriptBytes, why);
    if (!text) {
        error = "cannot read the input script: " + why.what;
        return false;
    }
    return Parse(*text, file.string(), error);
}

// Releases are queued ahead of this frame's events, so a key tapped on frames 10 and 11 gives
// down, then up and down again.
void InputScript::QueueFrame(long long frame) {
    // Keys tapped on the frame before are let go now.
    for (InputEvent& up : releases_) Runtime::Get().QueueInput(std::move(up));
    // Must be emptied before the loop below adds new taps, or old releases would be queued again
    // on the next call.
    releases_.clear();
    while (next_ < events_.size() && events_[next_].frame < frame) ++next_;  // frames already gone
    while (next_ < events_.size() && events_[next_].frame == frame) {
        // The cursor moves on here, before the `continue` below can skip the rest of the loop.
        const InputEvent& e = events_[next_++].event;
        // A resize goes straight to the display and not through the input queue. A refused size
        // ends the run with status 2, the one the help text gives for a script line that cannot
        // act.
        if (e.kind == InputEvent::Kind::Resize) {
            // The player's own resize of the window, as the window manager reports it.
            if (!Display::Resize(static_cast<int>(e.position.x), static_cast<int>(e.position.y)) && !e.source.empty())
                Runtime::Get().RequestExit(2, e.source + ": the window cannot take that size");
            continue;
        }
        Runtime::Get().QueueInput(e);
        // A script has no release for a key, so one is made from a copy of the press and held for
        // the next call. Pointer events get none: their "up" is a line of its own.
        if (e.kind == InputEvent::Kind::Nav && e.phase == PointerPhase::Down) {
            InputEvent up = e;
            up.phase = PointerPhase::Up;
            releases_.push_back(std::move(up));
        }
    }
}

}  // namespace bv
