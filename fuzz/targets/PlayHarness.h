#pragma once
// A headless play screen for one fuzz input: a fresh runtime (keeping the
// physics world when the last input left it empty, as a new one), an empty
// preferences store and this process's own level folder, with the play screen
// opened the way the level map opens it.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace bv {
class PlayGameControll;
}

namespace bv::fuzz {

class PlayHarness {
public:
    static PlayHarness& Instance();
    ~PlayHarness();

    // Writes a file of the level folder ("mapdata1", "ball_starting").
    void Write(const std::string& name, std::string_view text);
    // Resets everything an earlier input left, then opens the play screen on
    // `level`. The store is empty unless `prepare` (run on the fresh store)
    // writes keys. Null when the screen did not come up.
    PlayGameControll* Open(int level, void (*prepare)() = nullptr);
    // Whether the screen refused its content (a headless run then exits 3).
    bool Refused() const;
    void Step(int frames);
    // Aims from the board at `towards` (world units) and releases.
    void Fire(float towardsX, float towardsY);
    // Back to a bare process: runtime reset, statics at their start values.
    void Close();

private:
    PlayHarness();
    void ResetStatics();
    std::filesystem::path root_;
    std::map<std::string, std::string> written_;  // what each level-folder file holds
};

// The level record's own sanity: lists present, numbers for every code, the
// counts the parser derives matching the lists. "" when sane.
std::string RecordBroken(const PlayGameControll& c);
// A live screen's sanity after frames have run: finite ball positions, no
// negative score. "" when sane.
std::string ScreenBroken(const PlayGameControll& c);
// Parses a saved pair of lists with the game's parser (without touching the
// live record) and compares them with the live record from cell `first` up.
std::string SaveRoundTripBroken(const PlayGameControll& c, const std::string& codes, const std::string& numbers);

}  // namespace bv::fuzz
