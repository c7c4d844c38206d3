#pragma once
// The home screen's scene data: where things sit on the 1080 x 1920 reference
// canvas (y up). Bands anchored to the top and bottom edges keep their place
// on taller phones; the level map between them grows with the screen.
#include <string_view>

#include "platform/engine/Math.h"

namespace bv::home {

// Top band: quit and settings in the corners, the title between them, the
// brick balance under the title.
constexpr float kTopBand = 300;
constexpr float kBrickCounterY = -222;          // from the top edge
constexpr Vector2 kQuitButton{-440, -100};      // from the top edge
constexpr Vector2 kSettingButton{440, -100};
constexpr Vector2 kCornerButtonSize{110, 110};
constexpr Vector2 kTitle{0, -100};
constexpr float kTitleFont = 84;

// Bottom band: the Play shortcut, then the row of home buttons with captions.
constexpr float kBottomBand = 520;
constexpr Vector2 kPlayButton{0, 400};          // from the bottom edge
constexpr Vector2 kPlayButtonSize{620, 150};
constexpr float kIconRowY = 215;
constexpr float kIconStep = 205;
constexpr Vector2 kIconSize{150, 150};
constexpr float kIconCaptionDrop = 105;

// The level map: five buttons a row, rows top to bottom.
constexpr float kMapWidth = 1040;
constexpr float kRowHeight = 236;
constexpr float kButtonStep = 200;
constexpr float kButtonY = 18;                  // from the row's centre: room above for the focus ring in the first row
constexpr Vector2 kLevelButtonSize{164, 164};
constexpr Vector2 kGlowSize{226, 226};
constexpr Vector2 kLockSize{62, 62};
constexpr Vector2 kLockAt{52, -50};          // bottom-right corner of the button
constexpr float kLevelFont = 66;
constexpr float kStarY = -88;
constexpr float kStarStep = 52;
constexpr Vector2 kStarSize{50, 50};

// Opened by the more-games button.
constexpr std::string_view kUrlMoregame = "https://brickvolley.example/more-games";

}  // namespace bv::home
