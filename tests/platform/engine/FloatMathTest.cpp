/*
 * Checks the engine's float math in three ways: exact results at chosen points, a bounded error
 * over a sweep of float bit patterns, and proof that code in shared libraries reaches the same
 * functions. The exact tests compare results as hexadecimal text, which tells -0 from 0 and lets
 * one NaN match another. The sweep counts representable floats between two results, so one bound
 * serves tiny and huge values alike. The last test compares symbol addresses, then has Box2D build
 * rotations and compares them with the engine's own sine and cosine.
 */
#include "platform/engine/FloatMath.h"

#include <box2d/box2d.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace bv {
namespace {

// Floats in order as integers, so two results' distance counts in ulps.
int64_t Ordinal(float f) {
    // Negative floats have the top bit set, and their integer patterns grow as the value falls, so
    // they are mirrored below zero. -0.0f has the pattern INT32_MIN and gives 0, the same as
    // +0.0f; the negative float nearest zero is INT32_MIN + 1 and gives -1. Neighbouring floats
    // thus differ by one, even across zero.
    const int32_t i = std::bit_cast<int32_t>(f);
    return i < 0 ? int64_t{INT32_MIN} - i : i;
}
// Infinity follows the largest float, so those two count as one apart. The result is 64 bits wide
// because the distance from -infinity to +infinity, 4278190080, does not fit in 32.
int64_t Ulps(float a, float b) {
    // Two NaNs agree, while a NaN against a number gives a distance so large that it fails the
    // sweep's limit of 1.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : INT32_MAX;
    return std::llabs(Ordinal(a) - Ordinal(b));
}
// A NaN's sign and payload are the processor's, not the function's.
std::string Hex(float f) {
    if (std::isnan(f)) return "nan";
    char text[32];
    // %a writes the value exactly, with no decimal rounding, so equal text means equal floats, the
    // sign of zero included. The longest finite float text, such as -0x1.fffffep+127, fits easily
    // in the 32 bytes.
    std::snprintf(text, sizeof text, "%a", f);
    return text;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// The float nearest the true value (worked out to 300 bits), for arguments
// across the ranges each reduction handles: small, near multiples of pi/2,
// the short reduction's edge at 2^20 and the long one's up to the largest float.
TEST(FloatMathTest, SinAndCosAreTheNearestFloat) {
    struct Case { float x, sin, cos; };
    // The expected values follow the float argument, not the round number it stands near.
    // 0x1.921fb6p+0 lies slightly above pi/2, so its cosine is about -4.4e-8 and not 0; the float
    // near pi is off by twice as much, and its sine doubles accordingly.
    const Case cases[] = {
        {0.0f, 0.0f, 0x1p+0f},
        {0x1p-149f, 0x1p-149f, 0x1p+0f},
        {0x1p-20f, 0x1p-20f, 0x1p+0f},
        {0x1.921fb6p+0f, 0x1p+0f, -0x1.777a5cp-25f},
        {0x1.921fb6p+1f, -0x1.777a5cp-24f, -0x1p+0f},
        {0x1.9999ccp-2f, 0x1.8ec3dcp-2f, 0x1.d79544p-1f},
        {0x1.000ac4p-1f, 0x1.eb016cp-2f, 0x1.c14d58p-1f},
        {0x1p+4f, -0x1.26d02p-2f, -0x1.ea5258p-1f},
        {0x1.5p+10f, -0x1.21cbd4p-1f, 0x1.a617b4p-1f},
        {0x1.e8p+19f, 0x1.fc066ep-1f, -0x1.fd6614p-4f},
        {0x1p+20f, 0x1.526cccp-2f, 0x1.e33adap-1f},
        {0x1.4p+21f, 0x1.7df652p-1f, 0x1.54f3f2p-1f},
        {0x1p+24f, -0x1.8f22f8p-1f, 0x1.40ad68p-1f},
        {0x1.5f5e1p+26f, 0x1.a4cf3ep-5f, 0x1.ff52f4p-1f},
        {0x1.d8p+60f, 0x1.035244p-1f, 0x1.b97884p-1f},
        {0x1.9e8p+99f, -0x1.2652fap-1f, 0x1.a2f2a6p-1f},
        {0x1.fffffep+127f, -0x1.0b3366p-1f, 0x1.b4bf2cp-1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.x));
        EXPECT_EQ(Hex(math::Sin(c.x)), Hex(c.sin));
        EXPECT_EQ(Hex(math::Cos(c.x)), Hex(c.cos));
        // Odd and even to the bit, and SinCos the same as the two alone.
        EXPECT_EQ(Hex(math::Sin(-c.x)), Hex(-c.sin));
        EXPECT_EQ(Hex(math::Cos(-c.x)), Hex(c.cos));
        float s = 0, co = 0;
        math::SinCos(c.x, &s, &co);
        // Both outputs start at 0, so a SinCos that left one unwritten would fail wherever the
        // expected value is not zero.
        EXPECT_EQ(Hex(s), Hex(c.sin));
        EXPECT_EQ(Hex(co), Hex(c.cos));
    }
    EXPECT_EQ(Hex(math::Sin(-0.0f)), Hex(-0.0f));
    // Infinity has no sine or cosine, so the result must be NaN, and a NaN argument must stay NaN.
    EXPECT_TRUE(std::isnan(math::Sin(kInf)) && std::isnan(math::Cos(-kInf)) && std::isnan(math::Sin(kNan)));
}

TEST(FloatMathTest, ExpLogPowAndAtan2AreTheNearestFloat) {
    // One signature serves one- and two-argument functions; the former ignore y, and their rows
    // hold 0 there. For atan2 the field x holds the first argument, which is the ordinate: the row
    // 1, 3 expects atan2(1, 3), about 0.3217. The lambdas capture nothing, which is what lets them
    // convert to plain function pointers.
    struct Case { const char* name; float (*f)(float, float); float x, y, want; };
    auto exp = [](float x, float) { return math::Exp(x); };
    auto exp2 = [](float x, float) { return math::Exp2(x); };
    auto log2 = [](float x, float) { return math::Log2(x); };
    auto atan2 = [](float y, float x) { return math::Atan2(y, x); };
    auto pow = [](float x, float y) { return math::Pow(x, y); };
    // Many rows sit on a boundary. exp of 0x1.62e42ep+6 is still finite, while 0x1.62e44p+6
    // overflows to infinity. log2 of the smallest subnormal, 2^-149, must be exactly -149, and
    // log2 of the largest float rounds up to 128. The pow rows cover C's special cases, such as 1
    // for a NaN raised to 0, and the sign that an odd whole exponent keeps from a negative base.
    const Case cases[] = {
        {"exp", exp, -0x1.9p+6f, 0, 0x1.bp-145f},  // a subnormal result
        {"exp", exp, -0x1p+0f, 0, 0x1.78b564p-2f},
        {"exp", exp, 0x1p-30f, 0, 0x1p+0f},
        {"exp", exp, 0x1.62e43p-1f, 0, 0x1p+1f},
        {"exp", exp, 0x1.5p+4f, 0, 0x1.3a6e2p+30f},
        {"exp", exp, 0x1.62e42ep+6f, 0, 0x1.ffff08p+127f},
        {"exp", exp, 0x1.62e44p+6f, 0, kInf},
        {"exp", exp, -kInf, 0, 0.0f},
        {"exp2", exp2, -0x1.2ap+7f, 0, 0x1p-149f},
        {"exp2", exp2, -0x1.5p+0f, 0, 0x1.9c4918p-2f},
        {"exp2", exp2, 0x1.8p+3f, 0, 0x1p+12f},
        {"exp2", exp2, 0x1.fcp+6f, 0, 0x1p+127f},
        {"exp2", exp2, 0x1p+7f, 0, kInf},
        {"log2", log2, 0x1p-149f, 0, -0x1.2ap+7f},
        {"log2", log2, 0x1.8p-140f, 0, -0x1.16d48p+7f},
        {"log2", log2, 0x1.6a09e6p-1f, 0, -0x1p-1f},
        {"log2", log2, 0x1.000002p+0f, 0, 0x1.715474p-23f},
        {"log2", log2, 0x1.4p+3f, 0, 0x1.a934fp+1f},
        {"log2", log2, 0x1.fffffep+127f, 0, 0x1p+7f},
        {"log2", log2, 1.0f, 0, 0.0f},
        {"log2", log2, 0.0f, 0, -kInf},
        {"log2", log2, -1.0f, 0, kNan},
        {"atan2", atan2, 0x1p+0f, 0x1.8p+1f, 0x1.4978fap-2f},
        {"atan2", atan2, -0x1.4p+2f, -0x1.8p-3f, -0x1.9bb828p+0f},
        {"atan2", atan2, 0x1p-100f, 0x1p+100f, 0.0f},
        {"atan2", atan2, 0x1.fffffep+127f, 0x1p-126f, 0x1.921fb6p+0f},
        {"atan2", atan2, 0x1.9999ccp-2f, 0x1.666666p-1f, 0x1.09cdap-1f},
        // The C library's signs for zeros and infinities.
        {"atan2", atan2, 0.0f, -0.0f, 0x1.921fb6p+1f},
        {"atan2", atan2, -0.0f, -1.0f, -0x1.921fb6p+1f},
        {"atan2", atan2, -0.0f, 0.0f, -0.0f},
        {"atan2", atan2, 1.0f, 0.0f, 0x1.921fb6p+0f},
        {"atan2", atan2, -kInf, kInf, -0x1.921fb6p-1f},
        {"atan2", atan2, kInf, -kInf, 0x1.2d97c8p+1f},
        {"atan2", atan2, 3.0f, -kInf, 0x1.921fb6p+1f},
        {"atan2", atan2, kNan, 1.0f, kNan},
        {"pow", pow, 0x1.4p+3f, 0x1p+1f, 0x1.9p+6f},
        {"pow", pow, 0x1.8p+1f, -0x1.8p+1f, 0x1.2f684cp-5f},
        {"pow", pow, 0x1.99999ap-4f, 0x1.0c49bap-6f, 0x1.ed0df6p-1f},
        {"pow", pow, -0x1.8p+1f, 0x1.8p+1f, -0x1.bp+4f},
        {"pow", pow, 0x1.fap+0f, 0x1.4p+6f, 0x1.8eca48p+78f},
        {"pow", pow, 0x1.ccccccp-1f, 0x1.fap+8f, 0x1.0fcd76p-77f},
        {"pow", pow, 2.0f, 128.0f, kInf},
        {"pow", pow, kNan, 0.0f, 1.0f},
        {"pow", pow, 1.0f, kNan, 1.0f},
        {"pow", pow, -2.0f, 0.5f, kNan},
        {"pow", pow, -0.0f, -3.0f, -kInf},
        {"pow", pow, -0.0f, 3.0f, -0.0f},
        {"pow", pow, -0.0f, 2.0f, 0.0f},
        {"pow", pow, -kInf, -3.0f, -0.0f},
        {"pow", pow, -kInf, 4.0f, kInf},
        {"pow", pow, -1.0f, -kInf, 1.0f},
        {"pow", pow, 0.5f, -kInf, kInf},
        {"pow", pow, 0.5f, kInf, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "(" + Hex(c.x) + ", " + Hex(c.y) + ")");
        EXPECT_EQ(Hex(c.f(c.x, c.y)), Hex(c.want));
    }
}

// Across every binade, against the C library's double functions rounded to
// float: never more than an ulp away.
TEST(FloatMathTest, WithinAnUlpEverywhere) {
    struct Fn { const char* name; float (*ours)(float); double (*exact)(double); };
    // Two-argument functions are swept with one argument fixed. The reference widens the same
    // float constant, as in double{0.7f}; the double literal 0.7 is a different number and would
    // add an error that is not the function's.
    const Fn fns[] = {
        {"sin", math::Sin, [](double x) { return std::sin(x); }},
        {"cos", math::Cos, [](double x) { return std::cos(x); }},
        {"exp", math::Exp, [](double x) { return std::exp(x); }},
        {"exp2", math::Exp2, [](double x) { return std::exp2(x); }},
        {"log2", math::Log2, [](double x) { return std::log2(x); }},
        {"atan2(x, 0.7)", [](float x) { return math::Atan2(x, 0.7f); },
         [](double x) { return std::atan2(x, double{0.7f}); }},
        {"atan2(-0.3, x)", [](float x) { return math::Atan2(-0.3f, x); },
         [](double x) { return std::atan2(double{-0.3f}, x); }},
        {"pow(x, 1.7)", [](float x) { return math::Pow(x, 1.7f); },
         [](double x) { return std::pow(x, double{1.7f}); }},
        {"pow(1.3, x)", [](float x) { return math::Pow(1.3f, x); },
         [](double x) { return std::pow(double{1.3f}, x); }},
    };
    for (const Fn& fn : fns) {
        int64_t worst = 0;
        float worstAt = 0;
        // Stepping through bit patterns rather than values gives every binade about 210 samples,
        // subnormals included, and reaches both signs and the NaNs: 107351 samples per function.
        // The counter needs 64 bits because a 32-bit one would wrap before reaching the 2^32 limit
        // and the loop would not end.
        for (uint64_t bits = 0; bits < (uint64_t{1} << 32); bits += 40009) {
            const float x = std::bit_cast<float>(static_cast<uint32_t>(bits));
            // A reference too large for a float becomes infinity here, so an overflow in both
            // counts as agreement.
            const int64_t ulps = Ulps(fn.ours(x), static_cast<float>(fn.exact(x)));
            // Only the worst sample is kept, so a broken function gives one failure naming an
            // argument to try, not thousands.
            if (ulps > worst) worst = ulps, worstAt = x;
        }
        EXPECT_LE(worst, 1) << fn.name << " at " << Hex(worstAt);
    }
}

// The physics library is a shared library that calls sinf, cosf and their kin
// by name: the program's own definitions must be the ones it reaches, or the
// desktop and browser builds step different worlds.
TEST(FloatMathTest, TheProgramsDefinitionsAreTheOnesSharedLibrariesReach) {
    struct Name { const char* symbol; void* ours; };
    const Name names[] = {
        {"sinf", reinterpret_cast<void*>(static_cast<float (*)(float)>(&::sinf))},
        {"cosf", reinterpret_cast<void*>(static_cast<float (*)(float)>(&::cosf))},
        {"sincosf", reinterpret_cast<void*>(&::sincosf)},
        {"atan2f", reinterpret_cast<void*>(static_cast<float (*)(float, float)>(&::atan2f))},
        {"expf", reinterpret_cast<void*>(static_cast<float (*)(float)>(&::expf))},
    };
    // RTLD_NOLOAD returns a handle only if the C math library is already in the process; without
    // it the comparison below would have nothing to compare with.
    void* libm = dlopen("libm.so.6", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(libm, nullptr);
    for (const Name& n : names) {
        SCOPED_TRACE(n.symbol);
        // RTLD_DEFAULT searches in the order the dynamic linker uses for global symbols, the
        // program first, so this is the address a shared library's call by name resolves to.
        EXPECT_EQ(dlsym(RTLD_DEFAULT, n.symbol), n.ours);
        // Shows that the address above is not simply the C library's. If the program had no
        // definition of its own, &::sinf would itself lead to libm and the first check alone would
        // pass.
        EXPECT_NE(dlsym(libm, n.symbol), n.ours);
    }
    dlclose(libm);

    // And Box2D's own compiled code turns angles into rotations with them:
    // these angles are ones where glibc's sinf or cosf is an ulp off ours.
    b2World world(b2Vec2(0.0f, -10.0f));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* body = world.CreateBody(&def);
    for (const float angle : {0x1.9999ccp-2f, 0x1.000064p+0f, 0x1.1a241ap+1f, 0x1.000ac4p-1f, 0x1.4cd292p+0f}) {
        SCOPED_TRACE(Hex(angle));
        // SetTransform computes the sine and cosine inside Box2D at once, so the rotation can be
        // read back without stepping the world. The position and the gravity play no part.
        body->SetTransform(b2Vec2(1.0f, 2.0f), angle);
        EXPECT_EQ(Hex(body->GetTransform().q.s), Hex(math::Sin(angle)));
        EXPECT_EQ(Hex(body->GetTransform().q.c), Hex(math::Cos(angle)));
    }
}

}  // namespace
}  // namespace bv
