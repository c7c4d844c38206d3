/*
 * Draws a review sheet in three stages: it gathers sprite paths, describes every item as a Cell
 * (size, label and a build callback), and then creates the objects. GalleryBuilder holds the state
 * the stages share: the sorted paths, the canvas for widgets and the root object for world sprites
 * and text. Build must collect the paths first; it then repeats the describing and the row layout
 * at falling art scales until the sheet fits, and runs each callback with its final centre.
 * Positions stay in layout pixels throughout and are converted at the last moment, by World for
 * sprites and text and by CanvasPoint for widgets.
 */
#include "scenes/GalleryScene.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"
#include "platform/render/Camera.h"
#include "platform/render/Display.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Screen.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "scenes/UiBuild.h"
#include "screens/ControlSound.h"

namespace bv {
namespace {

namespace fs = std::filesystem;

// Layout, in layout pixels: logical pixels of a 540-wide frame (origin
// top-left, y down). A wider frame draws the same sheet at a finer density.
constexpr float kLayoutWidth = 540;
// Kept free at the left, right and top. LayoutRows adds no margin at the bottom, where the last
// row's kRowGap is left instead.
constexpr float kMargin = 4;
constexpr float kCellGap = 6;
constexpr float kRowGap = 4;
constexpr int kLabelPx = 8;
constexpr float kLabelLine = 9;
constexpr int kHeaderPx = 10;
// Labels wrap at this width, or at the art's width when that is wider.
constexpr float kMinLabelWidth = 48;
// A square sprite is drawn this big at scale 1; the layout takes the largest
// scale at which everything still fits the frame.
constexpr float kUnit = 32;
// With kUnit at 32, a square sprite under the default size rule is 57.6 layout pixels at this
// scale and 16 at the smallest one.
constexpr float kLargestScale = 1.8f;
constexpr float kSmallestScale = 0.5f;
constexpr float kScaleStep = 0.05f;

constexpr Color kNavy = Color::FromBytes(0x14, 0x1a, 0x33);
constexpr Color kLabelColor = Color::FromBytes(0xb8, 0xc2, 0xe6);
constexpr Color kHeaderColor = Color::FromBytes(0xff, 0xc8, 0x3c);
// Marks whatever could not be found: an unreadable sprite and its label, an absent sound file, and
// the title that replaces an empty sprite list.
constexpr Color kMissingColor = Color::FromBytes(0xff, 0x5a, 0x5a);
constexpr Color kShadeColor = Color::FromBytes(0x10, 0x12, 0x20);

// Folders in review order; any other folder follows, alphabetically.
constexpr std::string_view kFolderOrder[] = {"bricks", "pickups", "effects", "Skin", "skills", "ui", "tutorial"};

// Sprites in review order within their folder; the rest follow alphabetically.
constexpr std::string_view kSpriteOrder[] = {
    "bricks/red", "bricks/blue", "bricks/green", "bricks/purple", "bricks/orange", "bricks/pink",
    "bricks/lightYellow", "bricks/yellow", "bricks/safe_red", "bricks/safe_blue", "bricks/safe_green",
    "bricks/safe_purple", "bricks/safe_orange", "bricks/safe_pink", "bricks/safe_lightYellow", "bricks/safe_yellow",
    "bricks/triangle_bottom_left", "bricks/triangle_bottom_right",
    "bricks/triangle_top_right", "bricks/triangle_top_left", "bricks/bomb_row", "bricks/bomb_column",
    "bricks/bomb_cross", "bricks/bomb_area",
    "pickups/laser_horizontal", "pickups/laser_vertical", "pickups/laser_cross", "pickups/plus_ball",
    "pickups/rotate", "pickups/rotate_ring", "pickups/rotate_inner",
    "effects/touch_square", "effects/touch_triangle_bottom_left", "effects/touch_triangle_bottom_right",
    "effects/touch_triangle_top_right", "effects/touch_triangle_top_left", "effects/break_burst",
    "effects/beam_horizontal", "effects/blast_row", "effects/beam_vertical", "effects/blast_column",
    "effects/blast", "effects/nova", "effects/plus_ball_burst", "effects/stars_burst", "effects/rocket",
    "Skin/ball", "Skin/Baseball", "Skin/Billiard Ball", "Skin/Bowling Ball", "Skin/Tennis Ball",
    "Skin/Volleyball", "Skin/Football", "Skin/Soccer Ball", "Skin/basketball", "Skin/Master Ball",
    "Skin/Bear", "Skin/Panda", "Skin/Watermelon", "Skin/Santa Claus", "Skin/Shield", "Skin/using_bg",
    "Skin/have_ball_bg", "Skin/buy_ball_bg", "Skin/sign_day_bg_default", "Skin/sign_doday_bg01",
    "Skin/sign_more_bg_default", "Skin/sign_doday_bg02",
    "skills/rocket", "skills/extra_balls", "skills/move_up", "skills/remove_one", "skills/remove_two",
    "ui/star_on", "ui/star_off", "ui/bar_bg", "ui/bar_fill", "ui/panel", "ui/button_green", "ui/button_blue",
    "ui/button_red", "ui/button_grey", "ui/button_round_blue", "ui/button_round_green", "ui/pause", "ui/shop",
    "ui/home", "ui/replay", "ui/next", "ui/previous", "ui/close", "ui/add_balls", "ui/recall", "ui/video",
    "ui/brick_coin", "ui/lock", "ui/sound_on", "ui/sound_off", "ui/settings", "ui/sign_in", "ui/more_games",
    "ui/rate", "ui/check", "ui/x2", "ui/warning", "ui/danger_line", "ui/complete", "ui/fail",
    "ui/level_button", "ui/level_button_locked", "ui/level_glow", "ui/aim_dot", "ui/ghost_ball", "ui/circle",
};

// The largest box a sprite may fill, in units of the square size; the longest
// matching prefix wins.
struct SizeRule {
    std::string_view prefix;
    float maxWidth;
    float maxHeight;
};
// The empty prefix matches every path and must stay first, because FitSize starts from entry 0 as
// its fallback. The order of the others does not matter: "ui/button_round_blue" matches both
// "ui/button_" and "ui/button_round", and the longer one gives it the 1 by 1 box.
constexpr SizeRule kSizeRules[] = {
    {"", 4.5f, 1.0f},
    {"effects/beam_vertical", 1.0f, 2.0f},
    {"effects/blast_column", 1.0f, 2.0f},
    {"effects/blast", 2.0f, 2.0f},
    {"effects/blast_row", 4.5f, 1.0f},
    {"effects/nova", 2.0f, 2.0f},
    {"effects/stars_burst", 1.5f, 1.5f},
    {"effects/plus_ball_burst", 1.5f, 1.5f},
    {"tutorial/", 2.0f, 2.0f},
    {"ui/button_", 3.0f, 0.75f},
    {"ui/button_round", 1.0f, 1.0f},
    {"ui/bar_", 3.5f, 1.0f},
    {"ui/complete", 3.5f, 1.0f},
    {"ui/fail", 3.5f, 1.0f},
    {"ui/aim_dot", 0.5f, 0.5f},
    {"Skin/using_bg", 3.0f, 0.75f},
    {"Skin/have_ball_bg", 3.0f, 0.75f},
    {"Skin/buy_ball_bg", 3.0f, 0.75f},
};

// Numbers drawn on the bricks; plain bricks get one whose colour rule
// (value mod 8) picks the brick shown. The offset (in cells, y down) puts a
// triangle's number on its centroid, a sixth of a cell towards the right angle.
struct BrickNumber {
    std::string_view path;
    int value;
    Vector2 offset;
};
constexpr float kSixth = 1.0f / 6.0f;
// Paths are compared whole here, not by prefix, and a brick without an entry is drawn without a
// number. The eight plain colours run through the remainders 0 to 7 in order: 8 gives 0 for red,
// 17 gives 1 for blue, 35 gives 3 for purple, 999 gives 7 for yellow.
constexpr BrickNumber kBrickNumbers[] = {
    {"bricks/red", 8, {0, 0}},
    {"bricks/blue", 17, {0, 0}},
    {"bricks/green", 2, {0, 0}},
    {"bricks/purple", 35, {0, 0}},
    {"bricks/orange", 4, {0, 0}},
    {"bricks/pink", 125, {0, 0}},
    {"bricks/lightYellow", 6, {0, 0}},
    {"bricks/yellow", 999, {0, 0}},
    // The colour-blind-safe set, same numbers as the usual one.
    {"bricks/safe_red", 8, {0, 0}},
    {"bricks/safe_blue", 17, {0, 0}},
    {"bricks/safe_green", 2, {0, 0}},
    {"bricks/safe_purple", 35, {0, 0}},
    {"bricks/safe_orange", 4, {0, 0}},
    {"bricks/safe_pink", 125, {0, 0}},
    {"bricks/safe_lightYellow", 6, {0, 0}},
    {"bricks/safe_yellow", 999, {0, 0}},
    {"bricks/triangle_bottom_left", 9, {-kSixth, kSixth}},
    {"bricks/triangle_bottom_right", 24, {kSixth, kSixth}},
    {"bricks/triangle_top_right", 3, {kSixth, -kSixth}},
    {"bricks/triangle_top_left", 150, {-kSixth, -kSixth}},
    {"bricks/bomb_row", 5, {0, 0}},
    {"bricks/bomb_column", 12, {0, 0}},
    {"bricks/bomb_cross", 40, {0, 0}},
    {"bricks/bomb_area", 7, {0, 0}},
};

// The break burst is a strip of this many frames, shown one by one.
constexpr std::string_view kBreakBurst = "effects/break_burst";
// Handed to the renderer as the frame count, so it has to agree with the number of frames in the
// strip's art.
constexpr int kBreakBurstFrames = 8;
// Side of one frame in square units, used in place of a size rule: at scale 1 a frame is 1.2 * 32
// = 38.4 layout pixels.
constexpr float kBurstFrameUnits = 1.2f;

// Pairs the title shown on the sheet with a file name looked up directly in the sounds folder.
struct SoundCue {
    std::string_view cue;
    std::string_view file;
};
// Also decides which files count as listed: a .wav in the folder that no entry names is shown
// after these under "(no cue)".
constexpr SoundCue kSoundCues[] = {
    {"PlaySoundStart", "soundStart.wav"},
    {"PlaySoundTouchItem", "soundTouchItem.wav"},
    {"PlaySoundEndGameFail", "soundEndGameFail.wav"},
    {"PlaySoundWarning", "soundWarning.wav"},
    {"PlaySoundButton", "soundButton.wav"},
    {"PlaySoundWin", "soundWin.wav"},
    {"PlaySoundTouchBottom", "soundTouchBottom.wav"},
    {"PlaySoundBoom", "soundBoom.wav"},
    {"PlaySoundPlusBall", "soundPlusBall.wav"},
    {"PlaySoundLazer", "soundLazer.wav"},
    {"PlaySoundAddBall", "addBall.wav"},
    {"PlaySoundRoket", "rocket.wav"},
};

// Logical pixels per layout pixel.
float Density() { return static_cast<float>(Screen::width()) / kLayoutWidth; }

// Width of a label in layout pixels.
float TextWidth(std::string_view text, int px, FontStyle style) {
    // Measures at the real pixel size and scales back, since glyph widths at the drawn size need
    // not be exact multiples of those at the layout size. On a 1080-wide screen the density is 2,
    // so an 8 px label is measured at 16 px and the result halved.
    if (RenderDevice* device = Display::device()) {
        const float d = Density();
        const Vector2 m = device->MeasureText(text, static_cast<int>(std::lround(static_cast<float>(px) * d)), style);
        // A width of zero falls through to the estimate below, which counts bytes: ten characters
        // at 8 px come to 0.64 * 8 * 10 = 51.2.
        if (m.x > 0) return m.x / d;
    }
    // No display to measure with: DejaVu runs about this wide.
    return 0.64f * static_cast<float>(px) * static_cast<float>(text.size());
}

// Breaks a name after '_' and ' ' so that lines stay within `limit`.
std::vector<std::string> WrapLabel(std::string_view text, float limit) {
    // Each word keeps the separator that ends it, so joining the words again gives back the exact
    // name.
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        word += c;
        if (c == '_' || c == ' ') {
            words.push_back(word);
            word.clear();
        }
    }
    // The last word has no separator after it and would otherwise be lost.
    if (!word.empty()) words.push_back(word);
    // Drops trailing spaces, so that a space at a line's end neither counts towards the width nor
    // shifts the centred text. Underscores stay, as they are part of the name.
    auto trimmed = [](std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& w : words) {
        // Greedy filling. With the estimated widths (5.12 per character) and a limit of 57.6,
        // "triangle_bottom_left" breaks after "triangle_", because 16 characters need 81.9, while
        // "bottom_left" fits at 56.3. The check for an empty line means a single word wider than
        // the limit gets a line of its own rather than an empty line before it.
        if (!line.empty() && TextWidth(trimmed(line + w), kLabelPx, FontStyle::Regular) > limit) {
            lines.push_back(trimmed(line));
            line = w;
        } else {
            line += w;
        }
    }
    if (!line.empty()) lines.push_back(trimmed(line));
    return lines;
}

// One item of the sheet: its art (or text, or widget) and its label below.
struct Cell {
    // In layout pixels. LayoutRows reserves this area, and Build passes it unchanged to the
    // callback as the size to draw at.
    Vector2 visual;  // size of what is drawn
    std::vector<std::string> label;
    Color labelColor = kLabelColor;
    // The horizontal space reserved in a row. It can exceed visual.x, and both art and label are
    // centred within it.
    float width = 0;  // the wider of the art and the label
    // Kept on one row with the cell after it (a title and its first item, the
    // frames of a strip).
    bool keepWithNext = false;
    bool newRow = false;  // starts a row of its own
    // Builds the item around `centre` (layout pixels) at size `visual`.
    std::function<void(Vector2 centre, Vector2 size)> build;
};

// Position of the cell with the same index; LayoutRows writes it and Build reads it.
struct Placed {
    Vector2 centre;  // of the art
    // Top edge of the first label line, shared by all cells of a row so that their labels line up
    // under art of different heights.
    float labelTop = 0;
};

// Flows the cells into rows across `frameWidth`; returns the height used.
float LayoutRows(const std::vector<Cell>& cells, float frameWidth, std::vector<Placed>& out) {
    // Resized and cleared on each call, so Build can reuse one vector for every scale it tries.
    out.assign(cells.size(), {});
    float y = kMargin;
    size_t i = 0;
    while (i < cells.size()) {
        size_t end = i;
        float x = kMargin;
        while (end < cells.size()) {
            // The width this cell needs together with everything chained to it by keepWithNext.
            // Testing the whole chain before placing its first cell is what stops a folder title
            // from ending a row while its first sprite starts the next.
            float need = cells[end].width;
            for (size_t k = end; cells[k].keepWithNext && k + 1 < cells.size(); ++k)
                need += kCellGap + cells[k + 1].width;
            // The first cell of a row is accepted whatever its width, which guarantees that the
            // outer loop moves forward. For the same reason newRow has no effect on a cell that
            // already starts a row.
            if (end > i && (cells[end].newRow || x + need > frameWidth - kMargin)) break;
            x += cells[end].width + kCellGap;
            ++end;
        }
        // The row is as tall as its tallest art plus its longest label, so both maxima are needed
        // before anything in it can be positioned.
        float artHeight = 0;
        size_t lines = 0;
        for (size_t k = i; k < end; ++k) {
            artHeight = std::max(artHeight, cells[k].visual.y);
            lines = std::max(lines, cells[k].label.size());
        }
        float cx = kMargin;
        for (size_t k = i; k < end; ++k) {
            // Art is centred on the row's middle line, so small sprites sit level with the centre
            // of large ones.
            out[k].centre = {cx + cells[k].width * 0.5f, y + artHeight * 0.5f};
            out[k].labelTop = y + artHeight + 1;
            cx += cells[k].width + kCellGap;
        }
        // Art 57.6 high with two label lines moves the next row down by 57.6 + 1 + 18 + 4 = 80.6.
        y += artHeight + 1 + static_cast<float>(lines) * kLabelLine + kRowGap;
        i = end;
    }
    return y;
}

class GalleryBuilder {
public:
    // The canvas and the root must exist before Build, as the cells' callbacks attach their
    // objects to them.
    GalleryBuilder() {
        auto* camera = GameObject::Create("Main Camera")->AddComponent<Camera>();
        // One world unit per layout pixel keeps the layout in pixels.
        camera->orthographicSize = FrameHeight() * 0.5f;
        // The camera shows FrameHeight world units from top to bottom, which is what makes the
        // conversion in World land inside the view.
        camera->backgroundColor = kNavy;
        canvas_ = ui::MakeCanvas("GalleryCanvas", 0);
        root_ = GameObject::Create("Gallery");
    }

    void Build() {
        CollectSprites();
        const float frameWidth = kLayoutWidth;
        const float frameHeight = FrameHeight();
        std::vector<Cell> cells;
        std::vector<Placed> placed;
        // The largest art size at which the sheet still fits, else the smallest.
        float used = 0;
        float scale = kLargestScale;
        // The scale is computed from the step number instead of being lowered in place, so
        // rounding errors do not add up over the steps.
        for (int step = 0;; ++step) {
            scale = kLargestScale - kScaleStep * static_cast<float>(step);
            // Cells only describes the items; scene objects come from the callbacks further down.
            // A rejected scale therefore leaves nothing behind in the scene.
            cells = Cells(scale);
            used = LayoutRows(cells, frameWidth, placed);
            // Stops at the first scale that fits, or when another step would go below the
            // smallest. In the second case the sheet is still built, running past the bottom edge,
            // after the warning below.
            if (used <= frameHeight || scale - kScaleStep < kSmallestScale) break;
        }
        if (used > frameHeight)
            Log::Warning("GALLERY", "the art set needs " + std::to_string(static_cast<int>(used)) +
                                        " px of height; the frame has " +
                                        std::to_string(static_cast<int>(frameHeight)));
        for (size_t i = 0; i < cells.size(); ++i) {
            const Cell& cell = cells[i];
            if (cell.build) cell.build(placed[i].centre, cell.visual);
            for (size_t j = 0; j < cell.label.size(); ++j) {
                // AddText places text by its centre, hence the half line: with labelTop at 100,
                // the lines are centred at 104.5 and 113.5.
                const float y = placed[i].labelTop + kLabelLine * (static_cast<float>(j) + 0.5f);
                AddText("Label", cell.label[j], {placed[i].centre.x, y}, kLabelPx, FontStyle::Regular,
                        cell.labelColor, 0);
            }
        }
        Log::Info("GALLERY", std::to_string(sprites_.size()) + " sprites from " + spritesDir().string() +
                                 " at " + std::to_string(std::lround(scale * 100)) + "% size");
    }

private:
    static fs::path spritesDir() { return Resources::assetsDir() / "sprites"; }

    // In layout pixels: a 1080 by 1920 screen has density 2 and so a frame 960 high.
    static float FrameHeight() { return static_cast<float>(Screen::height()) / Density(); }

    // Moves the origin from the top-left corner to the centre and turns y upwards. In a frame 960
    // high, (0, 0) becomes (-270, 480) and (270, 480) becomes (0, 0).
    static Vector2 World(Vector2 px) { return {px.x - kLayoutWidth * 0.5f, FrameHeight() * 0.5f - px.y}; }

    // Every PNG under the sprites folder as a resource path, in review order.
    void CollectSprites() {
        const fs::path dir = spritesDir();
        // The error_code overloads report a bad folder or entry here instead of throwing, so the
        // screen still opens with whatever was found.
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) {
            Log::Error("GALLERY", "no sprites folder at " + dir.string());
            // Leaves sprites_ empty, which Cells turns into a red title on the sheet; the widgets
            // and sound cues are still shown.
            return;
        }
        std::vector<std::string> found;
        for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file(ec) || it->path().extension() != ".png") continue;
            // Turns bricks/red.png under the folder into "bricks/red". The generic form uses '/'
            // on every platform, and the order, size and number tables as well as the folder
            // splitting rely on that.
            fs::path rel = it->path().lexically_relative(dir);
            rel.replace_extension();
            found.push_back(rel.generic_string());
        }
        if (ec) Log::Warning("GALLERY", "could not read all of " + dir.string() + ": " + ec.message());
        if (found.empty()) Log::Error("GALLERY", "no sprites under " + dir.string());

        // An unlisted folder gets the index one past the table, which puts it behind all the
        // listed ones; spriteRank below works in the same way.
        auto folderRank = [](const std::string& path) {
            const std::string folder = path.substr(0, path.find('/'));
            const auto* it = std::find(std::begin(kFolderOrder), std::end(kFolderOrder), folder);
            return static_cast<int>(it - std::begin(kFolderOrder));
        };
        auto spriteRank = [](const std::string& path) {
            const auto* it = std::find(std::begin(kSpriteOrder), std::end(kSpriteOrder), path);
            return static_cast<int>(it - std::begin(kSpriteOrder));
        };
        std::sort(found.begin(), found.end(), [&](const std::string& a, const std::string& b) {
            const std::string fa = a.substr(0, a.find('/')), fb = b.substr(0, b.find('/'));
            // Keys in falling weight: folder rank, folder name, sprite rank, full path. The folder
            // name keeps two unlisted folders apart, since they share a rank, and the final path
            // comparison makes the result independent of the order in which the file system lists
            // entries.
            if (folderRank(a) != folderRank(b)) return folderRank(a) < folderRank(b);
            if (fa != fb) return fa < fb;
            if (spriteRank(a) != spriteRank(b)) return spriteRank(a) < spriteRank(b);
            return a < b;
        });
        sprites_ = std::move(found);
    }

    std::vector<Cell> Cells(float scale) const {
        std::vector<Cell> cells;
        // A starting value that differs from the empty string, so a first sprite lying directly in
        // the sprites folder still gets its "sprites/" title.
        std::string folder = "\x01";
        for (const std::string& path : sprites_) {
            const size_t slash = path.rfind('/');
            const std::string thisFolder = slash == std::string::npos ? std::string() : path.substr(0, slash);
            // Titles appear on a change of folder, so this depends on the sorting in
            // CollectSprites to keep a folder's sprites together.
            if (thisFolder != folder) {
                folder = thisFolder;
                cells.push_back(Header(folder.empty() ? "sprites/" : folder + "/"));
            }
            const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
            AddSpriteCells(cells, path, leaf, scale);
        }
        if (sprites_.empty()) {
            Cell none = Header("no sprites under " + spritesDir().string());
            none.labelColor = kMissingColor;
            cells.push_back(none);
        }
        // Neither call takes the scale: widgets and sound cues keep a fixed size, and the search
        // in Build shrinks the sprites alone.
        AddWidgetCells(cells);
        AddSoundCells(cells);
        return cells;
    }

    static Cell Finish(Cell cell, std::string_view labelText) {
        // Wrapping has to come before the width is taken. Narrow art may use kMinLabelWidth for
        // its label, and a word that cannot be broken may pass even that, so the cell widens to
        // its longest wrapped line.
        cell.label = WrapLabel(labelText, std::max(cell.visual.x, kMinLabelWidth));
        cell.width = cell.visual.x;
        for (const std::string& line : cell.label)
            cell.width = std::max(cell.width, TextWidth(line, kLabelPx, FontStyle::Regular));
        return cell;
    }

    // A title, kept on the row of the first item after it.
    Cell Header(const std::string& title, Color color = kHeaderColor, bool newRow = false) const {
        Cell cell;
        cell.keepWithNext = true;
        cell.newRow = newRow;
        // The title itself is the cell's art, with an empty label, so it is centred vertically
        // against the sprites that follow it in the row.
        cell.visual = {TextWidth(title, kHeaderPx, FontStyle::Bold), static_cast<float>(kHeaderPx) + 2};
        cell.width = cell.visual.x;
        // Title and colour are captured by value because the callback runs long after this call
        // has returned. The builder is captured by pointer, so it has to outlive the cells.
        cell.build = [this, title, color](Vector2 centre, Vector2) {
            AddText("Header", title, centre, kHeaderPx, FontStyle::Bold, color, 0);
        };
        return cell;
    }

    static Vector2 FitSize(std::string_view path, const Sprite* sprite, float scale) {
        const SizeRule* rule = &kSizeRules[0];
        // Keeps the longest matching prefix.
        for (const SizeRule& r : kSizeRules)
            if (path.starts_with(r.prefix) && r.prefix.size() >= rule->prefix.size()) rule = &r;
        // A sprite that failed to load counts as 1 by 1, which gives its placeholder a sensible
        // square inside the rule's box.
        const float w = sprite ? static_cast<float>(sprite->width()) : 1.0f;
        const float h = sprite ? static_cast<float>(sprite->height()) : 1.0f;
        // The smaller ratio fits the art in both directions and keeps its proportions. A 200 by
        // 100 sprite under "ui/button_" at scale 1 has a box of 96 by 24, so fit is min(0.48,
        // 0.24) and it is drawn at 48 by 24.
        const float fit = std::min(rule->maxWidth * kUnit * scale / w, rule->maxHeight * kUnit * scale / h);
        // The floor of 2 pixels keeps very thin art visible, at the cost of its exact proportions.
        return {std::max(w * fit, 2.0f), std::max(h * fit, 2.0f)};
    }

    void AddSpriteCells(std::vector<Cell>& cells, const std::string& path, const std::string& leaf,
                        float scale) const {
        // May be null; the cell is made all the same, so a file that exists but cannot be loaded
        // still shows up.
        const Sprite* sprite = Resources::LoadSprite(path);
        const bool strip = path == kBreakBurst;
        const int frames = strip ? kBreakBurstFrames : 1;
        if (strip) {
            // The strip's name leads its frames, which are labelled by number.
            cells.push_back(Header(leaf, kLabelColor, false));
        }
        for (int f = 0; f < frames; ++f) {
            Cell cell;
            if (strip) {
                // A frame is square; drawn a little larger, as the late frames are faint.
                const float side = kBurstFrameUnits * kUnit * scale;
                cell.visual = {side, side};
            } else {
                cell.visual = FitSize(path, sprite, scale);
            }
            if (!sprite) cell.labelColor = kMissingColor;
            // Links each frame to the next but not the last one to whatever follows, so the chain
            // ends with the strip.
            cell.keepWithNext = f + 1 < frames;
            cell.build = [this, path, sprite, f, frames](Vector2 centre, Vector2 size) {
                GameObject* go = GameObject::Create(path, true, &root_->transform());
                go->transform().SetPosition({World(centre).x, World(centre).y, 0});
                auto* r = go->AddComponent<SpriteRenderer>();
                r->sprite = sprite;
                r->size = size;
                r->frameCount = frames;
                r->frame = f;
                // An unreadable sprite shows as a red square so the gap is seen.
                if (!sprite) r->color = kMissingColor;
                // Called for every sprite; it returns at once for paths that have no entry in
                // kBrickNumbers.
                AddBrickNumber(path, centre, size);
            };
            cells.push_back(Finish(std::move(cell), strip ? std::to_string(f) : leaf));
        }
    }

    void AddBrickNumber(std::string_view path, Vector2 centre, Vector2 size) const {
        const auto* it = std::find_if(std::begin(kBrickNumbers), std::end(kBrickNumbers),
                                      [&](const BrickNumber& b) { return b.path == path; });
        if (it == std::end(kBrickNumbers)) return;
        // The offset is a fraction of the drawn size, so the number follows the art at any scale:
        // on a 30 px bottom-left triangle it moves 5 px left and 5 px down.
        const Vector2 at = centre + Vector2{it->offset.x * size.x, it->offset.y * size.y};
        // Two fifths of the brick's height, cut to whole pixels and never under 6: a 32 px brick
        // gets 12 px digits.
        const int px = std::max(6, static_cast<int>(size.y * 0.4f));
        const std::string text = std::to_string(it->value);
        // A dark ring under the white number keeps it readable on every colour.
        constexpr Vector2 kShade[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
        // Eight copies, each shifted by one layout pixel, form the ring. They use order 1 and the
        // number order 2, so the white digits stay on top.
        for (Vector2 d : kShade) AddText("NumberShade", text, at + d, px, FontStyle::Bold, kShadeColor, 1);
        AddText("Number", text, at, px, FontStyle::Bold, Color::White(), 2);
    }

    WorldText* AddText(std::string_view name, const std::string& text, Vector2 centre, int px, FontStyle style,
                       Color color, int order) const {
        GameObject* go = GameObject::Create(name, true, &root_->transform());
        go->transform().SetPosition({World(centre).x, World(centre).y, 0});
        auto* t = go->AddComponent<WorldText>();
        t->text = text;
        t->fontSize = static_cast<float>(px);
        t->style = style;
        t->color = color;
        t->orderInLayer = order;
        return t;
    }

    // Canvas placement of a cell given in layout pixels.
    Vector2 CanvasPoint(Vector2 px) const { return canvas_->ScreenToCanvas(px * Density()); }
    // Goes from layout pixels to screen pixels and then to canvas units. At density 2 and a canvas
    // scale factor of 0.5, 100 layout pixels become 400 units, which cover the 200 screen pixels
    // intended.
    Vector2 CanvasSize(Vector2 px) const { return px * Density() / canvas_->scaleFactor(); }

    void AddWidgetCells(std::vector<Cell>& cells) const {
        cells.push_back(Header("widgets"));
        Transform* parent = &canvas_->transform();
        // Wraps a fixed size and a callback into a finished cell, so the entries below differ only
        // in what they create.
        auto widget = [&](Vector2 size, std::string_view label, std::function<void(Vector2, Vector2)> build) {
            Cell cell;
            cell.visual = size;
            cell.build = std::move(build);
            cells.push_back(Finish(std::move(cell), label));
        };
        // The click handler captures nothing, and that matters: it can run long after the builder
        // is gone, whereas the outer callback runs inside Build and may use it.
        widget({76, 24}, "Button", [this, parent](Vector2 c, Vector2 s) {
            ui::MakeButton("GalleryButtonOn", parent, "ui/button_green", CanvasPoint(c), CanvasSize(s),
                           [] { ControlSound::Play(&ControlSound::PlaySoundButton); }, "PLAY", 30);
        });
        widget({76, 24}, "Button disabled", [this, parent](Vector2 c, Vector2 s) {
            Button* b = ui::MakeButton("GalleryButtonOff", parent, "ui/button_blue", CanvasPoint(c), CanvasSize(s),
                                       {}, "LOCKED", 30);
            b->interactable = false;
        });
        widget({100, 10}, "Image horizontal fill 60%", [this, parent](Vector2 c, Vector2 s) {
            // The track is created first, at the same place and size as the bar, so the unfilled
            // 40% can be seen against it.
            ui::MakeImage("GalleryFillTrack", parent, "ui/bar_bg", CanvasPoint(c), CanvasSize(s));
            Image* fill = ui::MakeImage("GalleryFillBar", parent, "ui/bar_fill", CanvasPoint(c), CanvasSize(s));
            fill->type = ImageType::Filled;
            fill->fillMethod = FillMethod::Horizontal;
            fill->fillAmount = 0.6f;
        });
        widget({30, 30}, "Image radial 35%", [this, parent](Vector2 c, Vector2 s) {
            ui::MakeImage("GalleryRadialBack", parent, "ui/circle", CanvasPoint(c), CanvasSize(s),
                          Color{1, 1, 1, 0.2f});
            Image* fill = ui::MakeImage("GalleryRadial", parent, "ui/circle", CanvasPoint(c), CanvasSize(s),
                                        kHeaderColor);
            fill->type = ImageType::Filled;
            fill->fillMethod = FillMethod::Radial360;
            fill->fillAmount = 0.35f;
        });
        widget({112, 16}, "Slider 0.3", [this, parent](Vector2 c, Vector2 s) {
            // The handle overhangs the track by half its width at either end.
            const Vector2 track = CanvasSize({s.x - s.y, s.y * 0.6f});
            UIRect* rect = UIRect::Create("GallerySlider", parent, CanvasPoint(c), track);
            ui::MakeImage("GallerySliderTrack", &rect->transform(), "ui/bar_bg", {0, 0}, track);
            // Unlike the bars above, no fill amount is set here; the image is handed to the slider
            // as its fillImage.
            Image* fill = ui::MakeImage("GallerySliderFill", &rect->transform(), "ui/bar_fill", {0, 0}, track);
            fill->type = ImageType::Filled;
            fill->fillMethod = FillMethod::Horizontal;
            Image* handle = ui::MakeImage("GallerySliderHandle", &rect->transform(), "ui/circle", {0, 0},
                                          CanvasSize({s.y, s.y}));
            auto* slider = rect->gameObject().AddComponent<Slider>();
            slider->fillImage = fill;
            slider->handle = handle->gameObject().GetComponent<UIRect>();
            slider->SetValueWithoutNotify(0.3f);
        });
        widget({70, 18}, "Text", [this, parent](Vector2 c, Vector2 s) {
            ui::MakeText("GalleryText", parent, "Level 12", CanvasPoint(c), CanvasSize(s), 32);
        });
        widget({56, 40}, "Panel", [this, parent](Vector2 c, Vector2 s) {
            Panel* panel = Panel::Create("GalleryPanel", parent, CanvasPoint(c), CanvasSize(s), true,
                                         Resources::LoadSprite("ui/panel"));
            ui::MakeText("GalleryPanelText", &panel->transform(), "Panel", {0, 0}, CanvasSize(s), 24);
        });
    }

    void AddSoundCells(std::vector<Cell>& cells) const {
        // Asks for a row of its own, so the cues do not run on behind the widgets.
        cells.push_back(Header("sound cues", kHeaderColor, true));
        const fs::path dir = Resources::assetsDir() / "sounds";
        std::error_code ec;
        // Files in the sounds folder that no cue names, collected so that a new sound is noticed.
        // Unlike the sprite search, this one does not enter subfolders.
        std::vector<std::string> unlisted;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file(ec) || it->path().extension() != ".wav") continue;
            const std::string name = it->path().filename().string();
            const bool listed = std::any_of(std::begin(kSoundCues), std::end(kSoundCues),
                                            [&](const SoundCue& c) { return c.file == name; });
            if (!listed) unlisted.push_back(name);
        }
        // Directory order is unspecified; sorting keeps the sheet the same from run to run.
        std::sort(unlisted.begin(), unlisted.end());
        // The cue's name is drawn as the art and the file name becomes the label under it.
        auto cue = [&](const std::string& title, const std::string& file, bool present) {
            Cell cell;
            cell.visual = {TextWidth(title, kLabelPx, FontStyle::Bold), kLabelLine};
            cell.build = [this, title](Vector2 centre, Vector2) {
                AddText("Cue", title, centre, kLabelPx, FontStyle::Bold, Color::White(), 0);
            };
            cell = Finish(std::move(cell), present ? file : file + " missing");
            // Set after Finish, which deals with the label's text and the width and leaves the
            // colour as it was.
            if (!present) cell.labelColor = kMissingColor;
            cells.push_back(std::move(cell));
        };
        for (const SoundCue& c : kSoundCues) {
            const fs::path file = dir / c.file;
            // Checked against the disk one by one, so a missing sounds folder shows every cue as
            // missing rather than leaving the section empty.
            cue(std::string(c.cue), std::string(c.file), fs::is_regular_file(file, ec));
        }
        for (const std::string& name : unlisted) cue("(no cue)", name, true);
    }

    Canvas* canvas_ = nullptr;
    // Parent of the sprites and of all world text; widgets hang under the canvas instead.
    GameObject* root_ = nullptr;
    // Resource paths without extension, in review order. CollectSprites fills it once, and each
    // Cells call reads it.
    std::vector<std::string> sprites_;
};

}  // namespace

// The temporary builder lives until Build returns. That is long enough for the callbacks holding
// its pointer, since the cells are local to Build and go away with it.
void BuildGalleryScene() { GalleryBuilder().Build(); }

}  // namespace bv
