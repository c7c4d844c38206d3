// Downloaded pictures: refused before decoding when they claim too much, and
// refused when their data is broken; a good one keeps its size and bytes.
#include "platform/render/Picture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/render/Sprite.h"
#include "support/SpriteFile.h"

namespace bv {
namespace {

// The PNG with its header's width changed (the CRC no longer matches, but the
// size check must refuse it before any decoder looks).
std::string ClaimingWidth(std::string png, std::uint32_t width) {
    for (int i = 0; i < 4; ++i) png[16 + i] = static_cast<char>((width >> (24 - 8 * i)) & 0xff);
    return png;
}

TEST(Picture, AGoodPngBecomesACentredSprite) {
    const std::string png = test::SpriteFile("Skin/Panda.png");
    ASSERT_FALSE(png.empty());
    std::string why;
    auto sprite = DecodePicture(png, "moreapp/x", {}, &why);
    ASSERT_NE(sprite, nullptr) << why;
    EXPECT_EQ(sprite->width(), 64);
    EXPECT_EQ(sprite->height(), 64);
    EXPECT_EQ(sprite->path(), "moreapp/x");
    ASSERT_NE(sprite->encoded(), nullptr);
    EXPECT_EQ(*sprite->encoded(), png);
    EXPECT_FLOAT_EQ(sprite->pivot().x, 0.5f);
    EXPECT_FLOAT_EQ(sprite->pivot().y, 0.5f);
}

TEST(Picture, BadPicturesAreRefusedWithAReason) {
    const std::string png = test::SpriteFile("Skin/Panda.png");
    PictureLimits small;
    small.maxBytes = 1000;
    const struct {
        const char* name;
        std::string bytes;
        PictureLimits limits;
        const char* reason;
    } cases[] = {
        {"empty", "", {}, "no bytes"},
        {"html", "<html>not a picture</html>", {}, "not a PNG or JPEG"},
        {"cut short", png.substr(0, png.size() / 2), {}, "cannot decode"},
        {"claims 100000 pixels", ClaimingWidth(png, 100000), {}, "100000 x 64"},
        {"claims zero pixels", ClaimingWidth(png, 0), {}, "0 x 64"},
        {"too many bytes", png, small, "more than 1000"},
        {"jpeg claiming 60000", std::string("\xFF\xD8\xFF\xC0\x00\x11\x08\xEA\x60\xEA\x60\x03", 12), {}, "60000 x 60000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_EQ(DecodePicture(c.bytes, "x", c.limits, &why), nullptr);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

}  // namespace
}  // namespace bv
