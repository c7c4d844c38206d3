// Level texts and starting balls: parsing into the level record.
#include <charconv>
#include <string_view>

#include "board/PlayGameControll.h"
#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"
#include "turn/EndlessRun.h"

namespace bv {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A list element: a decimal integer with an optional sign, blanks around it.
bool ParseElement(std::string_view piece, int& out) {
    size_t b = 0, e = piece.size();
    while (b < e && IsBlank(piece[b])) ++b;
    while (e > b && IsBlank(piece[e - 1])) --e;
    if (b == e) return false;
    std::string_view digits = piece.substr(b, e - b);
    if (digits.front() == '+') {
        digits.remove_prefix(1);
        if (digits.empty() || digits.front() < '0' || digits.front() > '9') return false;
    }
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return ec == std::errc() && p == digits.data() + digits.size();
}

// Walks a comma list from its last element to its first, calling fn on each
// element that parses; the last element thus gets cell index 0.
template <class Fn>
void ForEachFromLast(std::string_view list, Fn&& fn) {
    size_t end = list.size();
    for (;;) {
        size_t comma = end == 0 ? std::string_view::npos : list.rfind(',', end - 1);
        size_t start = comma == std::string_view::npos ? 0 : comma + 1;
        int v = 0;
        if (ParseElement(list.substr(start, end - start), v)) fn(v);
        if (comma == std::string_view::npos) break;
        end = comma;
    }
}

}  // namespace

void PlayGameControll::GetDataKeys() {
    keys.clear();
    totalBricks = 0;
    ForEachFromLast(valueData[0], [this](int v) {
        if (v != 0) ++totalBricks;
        keys.push_back(v);
    });
    keysDim = &keys;
}

void PlayGameControll::GetDataValues() {
    values.clear();
    int m = 0;
    ForEachFromLast(valueData[1], [&](int v) {
        values.push_back(v);
        if (v > m) m = v;
    });
    valuesDim = &values;
    brickNumMax = m;
}

void PlayGameControll::CheckKeys() {
    // An endless run never runs out of bricks: the next row is always to come.
    if (EndlessRun::Active()) {
        checkKey = true;
        return;
    }
    checkKey = false;
    if (!keysDim) return;
    for (int k : *keysDim)
        if (k >= 1 && k <= 10) checkKey = true;
}

bool PlayGameControll::LoadDataMap() {
    if (EndlessRun::Active()) {
        EndlessRun::FillStartRecord(*this);
        return true;
    }
    recordLoaded = false;
    const std::string name = "mapdata" + std::to_string(levelPlaying);
    std::string why;
    std::optional<std::string> text = Resources::LoadText(name, /*logMissing=*/false, &why);
    if (!text) {
        RefuseContent(name + ": no level text for level " + std::to_string(levelPlaying) + " (" + why + ")");
        return false;
    }
    const size_t stop = text->find('.');
    if (stop == std::string::npos) {
        RefuseContent(name + ": no full stop between the code list and the number list");
        return false;
    }
    // Pieces after the second are ignored.
    const size_t nextStop = text->find('.', stop + 1);
    valueData[0] = text->substr(0, stop);
    valueData[1] = text->substr(stop + 1, nextStop == std::string::npos ? std::string::npos : nextStop - stop - 1);
    GetDataKeys();
    GetDataValues();
    if (values.size() < keys.size()) {
        RefuseContent(name + ": the number list has " + std::to_string(values.size()) +
                      " elements, fewer than the " + std::to_string(keys.size()) + " cell codes");
        keys.clear();
        values.clear();
        return false;
    }
    recordLoaded = true;
    return true;
}

void PlayGameControll::LoadDataMapPlaying() {
    GetDataKeys();
    GetDataValues();
    // A saved board is ours, but a damaged store must not make the record
    // uneven: pad the numbers so every cell has one.
    if (values.size() < keys.size()) {
        Log::Warning("SAVE", "saved numbers shorter than saved codes; padding with 0");
        values.resize(keys.size(), 0);
    }
    recordLoaded = true;
}

bool PlayGameControll::ReadStartBalls() {
    startBalls.clear();
    std::string why;
    std::optional<std::string> text = Resources::LoadText("ball_starting", /*logMissing=*/false, &why);
    if (!text) {
        RefuseContent("ball_starting: the starting-ball text cannot be read (" + why + ")");
        return false;
    }
    std::string_view rest = *text;
    int line = 0;
    for (;;) {
        ++line;
        size_t nl = rest.find('\n');
        std::string_view piece = rest.substr(0, nl);
        int n = 0;
        if (!ParseElement(piece, n)) {
            RefuseContent("ball_starting: line " + std::to_string(line) + " is not an integer");
            startBalls.clear();
            return false;
        }
        // A level started without a ball can never be played.
        if (n < 1) {
            RefuseContent("ball_starting: line " + std::to_string(line) + " gives " + std::to_string(n) +
                          " balls; a level needs at least 1");
            startBalls.clear();
            return false;
        }
        startBalls.push_back(n);
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    return true;
}

}  // namespace bv
