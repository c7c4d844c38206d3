#pragma once
// The game's transcendental functions. Everything that decides a game (the
// physics, the bot's aim, the board's motion) calls these instead of the C
// library's, so the desktop build (glibc) and the browser build (musl) compute
// the same bits: both C libraries are within an ulp of the true value, but not
// always the same ulp, and one bit is enough to part two replays.
//
// Each result is computed in plain IEEE double arithmetic (no fused
// multiply-add, no excess precision) and rounded once to float, which keeps it
// within 1 ulp of the true value, and in almost every case the nearest float.
// This header includes no <cmath> on purpose: FloatMath.cpp also provides the
// C library's names for Box2D (see there).
namespace bv::math {

float Sin(float x);
float Cos(float x);
// Exactly {Sin(x), Cos(x)}, in one reduction.
void SinCos(float x, float* s, float* c);
// Radians in [-pi, pi], with the C library's signs for zeros and infinities.
float Atan2(float y, float x);
float Exp(float x);
float Exp2(float x);
float Log2(float x);
float Pow(float x, float y);

}  // namespace bv::math
