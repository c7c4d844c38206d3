#include "platform/engine/FloatMath.h"

#include <cstdint>

// Built with -ffp-contract=off in both builds: a fused multiply-add rounds
// once where the plain expression rounds twice, and would make the bits depend
// on the compiler and the processor.

namespace bv::math {
namespace {

constexpr double kPio2 = 0x1.921fb54442d18p+0;
// pi/2 in three parts: the first two hold 33 bits each, so k * part is exact
// for the |k| < 2^20 the short reduction is used for.
constexpr double kPio2Part1 = 0x1.921fb54400000p+0;
constexpr double kPio2Part2 = 0x1.0b4611a600000p-34;
constexpr double kPio2Part3 = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kLn2 = 0x1.62e42fefa39efp-1;
constexpr double kLn2Hi = 0x1.62e42fee00000p-1;  // 32 bits: k * kLn2Hi is exact
constexpr double kLn2Lo = 0x1.a39ef35793c76p-33;
constexpr double kLog2E = 0x1.71547652b82fep+0;

// The bits of 2/pi after the binary point, 32 to a word, behind one word of
// zeros so a window may start a little before the point.
constexpr uint32_t kTwoOverPiBits[] = {0x00000000, 0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0,
                                       0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561};

// The browser build's C++ library has no std::bit_cast yet.
template <class To, class From>
constexpr To BitCast(From from) {
    static_assert(sizeof(To) == sizeof(From));
    return __builtin_bit_cast(To, from);
}

// Rounds to the nearest integer, halves to even (|v| < 2^51), without a
// library call.
double RoundNearest(double v) {
    constexpr double kShift = 0x1.8p52;
    return (v + kShift) - kShift;
}

float InfinityF() { return BitCast<float>(0x7f800000u); }
bool IsNan(float v) { return v != v; }
bool IsInfinite(float v) { return (BitCast<uint32_t>(v) & 0x7fffffffu) == 0x7f800000u; }
float AbsF(float v) { return BitCast<float>(BitCast<uint32_t>(v) & 0x7fffffffu); }
bool SignBit(float v) { return (BitCast<uint32_t>(v) >> 31) != 0; }
float WithSign(float v, bool negative) {
    const uint32_t bits = BitCast<uint32_t>(v) & 0x7fffffffu;
    return BitCast<float>(negative ? bits | 0x80000000u : bits);
}
// A finite double >= 0 to float, overflowing to infinity past the halfway
// point above the largest float (a plain conversion there is undefined).
float ToFloat(double v) { return v >= 0x1.ffffffp127 ? InfinityF() : static_cast<float>(v); }
// 2^k for the normal range of doubles.
double Pow2(int k) { return BitCast<double>(static_cast<uint64_t>(k + 1023) << 52); }

// Reduces a finite x >= 0 to r in about [-pi/4, pi/4] with x = r + q * pi/2
// (q taken mod 4).
double ReduceQuarter(float x, unsigned* q) {
    const double d = x;
    if (x < 0x1p20f) {
        const double k = RoundNearest(d * kTwoOverPi);
        *q = static_cast<unsigned>(static_cast<int64_t>(k)) & 3u;
        return ((d - k * kPio2Part1) - k * kPio2Part2) - k * kPio2Part3;
    }
    // Large arguments: x = m * 2^e exactly, and x * 2/pi mod 4 needs only the
    // bits of 2/pi from position e - 1 on; 96 of them keep r good to far more
    // than a float's 24 bits however close x lies to a multiple of pi/2.
    const uint32_t bits = BitCast<uint32_t>(x);
    const uint64_t m = (bits & 0x7fffffu) | 0x800000u;
    const int e = static_cast<int>(bits >> 23) - 127 - 23;
    const int first = e - 1 + 32;  // position in the table, counted from 1
    const int word = (first - 1) / 32, shift = (first - 1) % 32;
    unsigned __int128 window = 0;
    for (int i = 0; i < 4; ++i) window = (window << 32) | kTwoOverPiBits[word + i];
    window = (window << shift) >> 32;  // the 96 bits from position e - 1
    const unsigned __int128 product = (window * m) & ((static_cast<unsigned __int128>(1) << 96) - 1);
    unsigned quadrant = static_cast<unsigned>(product >> 94);
    // The fraction of a quadrant, in 94 bits, taken as the nearer side.
    __int128 fraction = static_cast<__int128>(product & ((static_cast<unsigned __int128>(1) << 94) - 1));
    if (fraction >= static_cast<__int128>(1) << 93) {
        fraction -= static_cast<__int128>(1) << 94;
        quadrant += 1;
    }
    *q = quadrant & 3u;
    const bool negative = fraction < 0;
    const unsigned __int128 magnitude = static_cast<unsigned __int128>(negative ? -fraction : fraction);
    const double high = static_cast<double>(static_cast<uint64_t>(magnitude >> 40));       // < 2^53: exact
    const double low = static_cast<double>(static_cast<uint64_t>(magnitude & ((1ull << 40) - 1)));
    const double turns = high * 0x1p-54 + low * 0x1p-94;
    return (negative ? -turns : turns) * kPio2;
}

// Taylor series, |r| <= pi/4 + a little: the first term left out is below
// 2^-54 of the result.
double SinKernel(double r) {
    const double r2 = r * r;
    const double p = -0x1.5555555555555p-3 +
                     r2 * (0x1.1111111111111p-7 +
                           r2 * (-0x1.a01a01a01a01ap-13 +
                                 r2 * (0x1.71de3a556c734p-19 +
                                       r2 * (-0x1.ae64567f544e4p-26 +
                                             r2 * (0x1.6124613a86d09p-33 + r2 * -0x1.ae7f3e733b81fp-41)))));
    return r + r * (r2 * p);
}
double CosKernel(double r) {
    const double r2 = r * r;
    const double p = -0x1.0000000000000p-1 +
                     r2 * (0x1.5555555555555p-5 +
                           r2 * (-0x1.6c16c16c16c17p-10 +
                                 r2 * (0x1.a01a01a01a01ap-16 +
                                       r2 * (-0x1.27e4fb7789f5cp-22 +
                                             r2 * (0x1.1eed8eff8d898p-29 +
                                                   r2 * (-0x1.93974a8c07c9dp-37 + r2 * 0x1.ae7f3e733b81fp-45))))));
    return 1.0 + r2 * p;
}

// atan(t) for t in [0, 1]: t = j/8 + a small step, atan(j/8) from the table,
// the step's angle by its series (|u| <= 1/16: the first term left out is
// below 2^-60).
constexpr double kAtanEighths[] = {0.0,
                                   0x1.fd5ba9aac2f6ep-4,
                                   0x1.f5b75f92c80ddp-3,
                                   0x1.6f61941e4def1p-2,
                                   0x1.dac670561bb4fp-2,
                                   0x1.1e00babdefeb4p-1,
                                   0x1.4978fa3269ee1p-1,
                                   0x1.700a7c5784634p-1,
                                   0x1.921fb54442d18p-1};
double AtanUnit(double t) {
    const int j = static_cast<int>(RoundNearest(t * 8.0));
    const double c = j / 8.0;
    const double u = (t - c) / (1.0 + t * c);
    const double u2 = u * u;
    const double p = -0x1.5555555555555p-2 +
                     u2 * (0x1.999999999999ap-3 +
                           u2 * (-0x1.2492492492492p-3 +
                                 u2 * (0x1.c71c71c71c71cp-4 + u2 * (-0x1.745d1745d1746p-4 + u2 * 0x1.3b13b13b13b14p-4))));
    return kAtanEighths[j] + (u + u * (u2 * p));
}

// e^r for |r| <= ln2/2 + a little, times 2^k; the series' first left-out
// term is below 2^-57.
double ExpKernel(double r, int k) {
    const double p =
        1.0 + r * (1.0 + r * (0x1.0000000000000p-1 +
                   r * (0x1.5555555555555p-3 +
                   r * (0x1.5555555555555p-5 +
                   r * (0x1.1111111111111p-7 +
                   r * (0x1.6c16c16c16c17p-10 +
                   r * (0x1.a01a01a01a01ap-13 +
                   r * (0x1.a01a01a01a01ap-16 +
                   r * (0x1.71de3a556c734p-19 +
                   r * (0x1.27e4fb7789f5cp-22 +
                   r * (0x1.ae64567f544e4p-26 +
                   r * (0x1.1eed8eff8d898p-29 + r * 0x1.6124613a86d09p-33))))))))))));
    return p * Pow2(k);
}

// 2^z as a float, for any finite z.
float Exp2Double(double z) {
    if (z >= 128.0) return InfinityF();
    if (z < -152.0) return 0.0f;
    const double k = RoundNearest(z);
    return ToFloat(ExpKernel((z - k) * kLn2, static_cast<int>(k)));
}

// log2(x) in double for a finite x > 0.
double Log2Double(float x) {
    uint32_t bits = BitCast<uint32_t>(x);
    int e = 0;
    if (bits < 0x00800000u) {  // subnormal: make it normal first
        bits = BitCast<uint32_t>(x * 0x1p23f);
        e = -23;
    }
    e += static_cast<int>(bits >> 23) - 127;
    double m = BitCast<float>((bits & 0x7fffffu) | 0x3f800000u);  // [1, 2)
    if (m > 0x1.6a09e6p+0) {  // above sqrt(2): take [sqrt(1/2), sqrt(2)) for the series
        m *= 0.5;
        e += 1;
    }
    // ln m = 2 atanh(s), |s| <= 0.172: the first term left out is below 2^-60.
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    const double p =
        0x1.5555555555555p-2 +
        s2 * (0x1.999999999999ap-3 +
        s2 * (0x1.2492492492492p-3 +
        s2 * (0x1.c71c71c71c71cp-4 +
        s2 * (0x1.745d1745d1746p-4 +
        s2 * (0x1.3b13b13b13b14p-4 +
        s2 * (0x1.1111111111111p-4 +
        s2 * (0x1.e1e1e1e1e1e1ep-5 +
        s2 * (0x1.af286bca1af28p-5 + s2 * 0x1.8618618618618p-5))))))));
    const double ln = 2.0 * (s + s * (s2 * p));
    return e + ln * kLog2E;
}

bool IsInteger(float v) {
    if (AbsF(v) >= 0x1p23f) return true;
    return static_cast<float>(static_cast<int32_t>(v)) == v;
}
bool IsOddInteger(float v) {
    if (AbsF(v) >= 0x1p24f) return false;  // every float this large is even
    return IsInteger(v) && (static_cast<int32_t>(v) & 1) != 0;
}

}  // namespace

void SinCos(float x, float* s, float* c) {
    if (IsNan(x) || IsInfinite(x)) {
        *s = *c = x - x;
        return;
    }
    // Box2D turns every body's angle into a rotation each step, and a ball
    // that never turns has angle 0: the series below gives exactly +-0 and 1 there.
    if (x == 0.0f) {
        *s = x;
        *c = 1.0f;
        return;
    }
    // sin is odd and cos even, to the bit: compilers rewrite sin(-x) as
    // -sin(x), so the two must agree.
    const bool negative = SignBit(x);
    unsigned q = 0;
    const double r = ReduceQuarter(AbsF(x), &q);
    const double sr = SinKernel(r), cr = CosKernel(r);
    double sv = 0, cv = 0;
    switch (q) {
        case 0: sv = sr; cv = cr; break;
        case 1: sv = cr; cv = -sr; break;
        case 2: sv = -sr; cv = -cr; break;
        default: sv = -cr; cv = sr; break;
    }
    const float sf = static_cast<float>(sv);
    *s = negative ? -sf : sf;
    *c = static_cast<float>(cv);
}

float Sin(float x) {
    float s = 0, c = 0;
    SinCos(x, &s, &c);
    return s;
}

float Cos(float x) {
    float s = 0, c = 0;
    SinCos(x, &s, &c);
    return c;
}

float Atan2(float y, float x) {
    if (IsNan(x) || IsNan(y)) return x + y;
    const bool negY = SignBit(y), negX = SignBit(x);
    const float ax = AbsF(x), ay = AbsF(y);
    double a = 0;
    if (ay == 0.0f) {
        a = negX ? kPi : 0.0;
    } else if (IsInfinite(ay)) {
        a = IsInfinite(ax) ? (negX ? 3.0 * kPi / 4.0 : kPi / 4.0) : kPio2;
    } else if (IsInfinite(ax)) {
        a = negX ? kPi : 0.0;
    } else if (ax == 0.0f) {
        a = kPio2;
    } else {
        const double dx = ax, dy = ay;
        a = dy <= dx ? AtanUnit(dy / dx) : kPio2 - AtanUnit(dx / dy);
        if (negX) a = kPi - a;
    }
    return WithSign(static_cast<float>(a), negY);
}

float Exp(float x) {
    if (IsNan(x)) return x + x;
    if (x > 89.0f) return InfinityF();
    if (x < -110.0f) return 0.0f;
    const double d = x;
    const double k = RoundNearest(d * kLog2E);
    const double r = (d - k * kLn2Hi) - k * kLn2Lo;
    return ToFloat(ExpKernel(r, static_cast<int>(k)));
}

float Exp2(float x) {
    if (IsNan(x)) return x + x;
    if (IsInfinite(x)) return SignBit(x) ? 0.0f : x;
    return Exp2Double(x);
}

float Log2(float x) {
    if (IsNan(x)) return x + x;
    if (x == 0.0f) return -InfinityF();
    if (SignBit(x)) return (x - x) / (x - x);  // NaN
    if (IsInfinite(x)) return x;
    return static_cast<float>(Log2Double(x));
}

float Pow(float x, float y) {
    if (y == 0.0f || x == 1.0f) return 1.0f;
    if (IsNan(x) || IsNan(y)) return x + y;
    const float ax = AbsF(x);
    if (IsInfinite(y)) {
        if (ax == 1.0f) return 1.0f;
        return (ax > 1.0f) == !SignBit(y) ? InfinityF() : 0.0f;
    }
    const bool odd = IsOddInteger(y);
    const bool negative = SignBit(x) && odd;
    if (x == 0.0f || IsInfinite(x)) {
        // 0^y and inf^y: 0 or infinity, by y's sign and whether x is zero.
        const bool huge = (x == 0.0f) == SignBit(y);
        return WithSign(huge ? InfinityF() : 0.0f, negative);
    }
    if (SignBit(x) && !IsInteger(y)) return (x - x) / (x - x);  // NaN
    return WithSign(Exp2Double(y * Log2Double(ax)), negative);
}

}  // namespace bv::math

// The C library's names for the functions Box2D calls, so the physics runs on
// the same arithmetic as the rest of the game in both builds. The desktop
// build links Debian's shared libbox2d: the executable's own definitions come
// first in the dynamic linker's search order (the linker exports them because
// a shared library in the link refers to them), so the library's calls land
// here rather than in libm. The browser build links Box2D statically, and
// these definitions, being in the program, keep musl's out of the link.
// expf and atan2f are there for b2Rot::GetAngle and the joints' softness.
extern "C" {
float sinf(float x) { return bv::math::Sin(x); }
float cosf(float x) { return bv::math::Cos(x); }
void sincosf(float x, float* s, float* c) { bv::math::SinCos(x, s, c); }
float atan2f(float y, float x) { return bv::math::Atan2(y, x); }
float expf(float x) { return bv::math::Exp(x); }
}
