#include "app/AimPredictor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "scenes/SceneData.h"

namespace bv::aim {
namespace {

using namespace scene;

constexpr float kRadius = kBallRadius;
// Centre-to-centre distance at which a ball touches a pickup, which is treated as a circle of
// radius 0.4.
constexpr float kPickupReach = 0.4f + kRadius;
// Bounces traced per ball: enough for a ball that gets behind a row to rattle.
constexpr int kMaxSegments = 60;
// Balls traced per volley; a bigger volley is traced as this many heavier balls.
constexpr int kMaxTracedBalls = 60;
constexpr float kNoHit = std::numeric_limits<float>::max();

float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }

// The nearest contact on a straight path. Directions are unit vectors, so `t` is also a distance.
// A brick of -1 means a wall, the top or the launch line; SweepBrick fills in 0 and Ball replaces
// it with the real index.
struct Hit {
    float t = kNoHit;
    Vector2 normal;
    int brick = -1;
};

// The polygon of a brick, counter-clockwise, in world units.
int Corners(const BoardBrick& b, Vector2 out[4]) {
    const Vector2 c = b.centre;
    const float h = 0.5f;
    switch (b.shape) {
        case BrickShape::Square:
            out[0] = {c.x - h, c.y - h};
            out[1] = {c.x + h, c.y - h};
            out[2] = {c.x + h, c.y + h};
            out[3] = {c.x - h, c.y + h};
            return 4;
        case BrickShape::BottomLeft:
            out[0] = {c.x - h, c.y - h};
            out[1] = {c.x + h, c.y - h};
            out[2] = {c.x - h, c.y + h};
            return 3;
        case BrickShape::BottomRight:
            out[0] = {c.x - h, c.y - h};
            out[1] = {c.x + h, c.y - h};
            out[2] = {c.x + h, c.y + h};
            return 3;
        case BrickShape::TopRight:
            out[0] = {c.x + h, c.y - h};
            out[1] = {c.x + h, c.y + h};
            out[2] = {c.x - h, c.y + h};
            return 3;
        case BrickShape::TopLeft:
            out[0] = {c.x - h, c.y - h};
            out[1] = {c.x + h, c.y + h};
            out[2] = {c.x - h, c.y + h};
            return 3;
    }
    // A shape not listed has no corners, so the sweep finds no contact with it.
    return 0;
}

// First time a ball of kRadius moving from p along unit d touches the brick.
Hit SweepBrick(const BoardBrick& b, Vector2 p, Vector2 d) {
    Hit best;
    // Quick reject against the rounded box around the cell.
    const float reach = 0.5f + kRadius;
    // The stretch of path during which the ball's centre is inside the box, narrowed axis by axis.
    // Starting at 0 rejects boxes behind the ball, and an empty stretch ends the test.
    float tmin = 0, tmax = kNoHit;
    const float pc[2] = {p.x - b.centre.x, p.y - b.centre.y};
    const float dc[2] = {d.x, d.y};
    for (int axis = 0; axis < 2; ++axis) {
        // Moving parallel to this pair of sides, the ball is either between them all along or
        // never, and dividing by the tiny component would be useless.
        if (std::fabs(dc[axis]) < 1e-6f) {
            if (std::fabs(pc[axis]) > reach) return best;
            continue;
        }
        float t1 = (-reach - pc[axis]) / dc[axis];
        float t2 = (reach - pc[axis]) / dc[axis];
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return best;
    }
    Vector2 v[4];
    const int n = Corners(b, v);
    for (int i = 0; i < n; ++i) {
        const Vector2 a = v[i], e = v[(i + 1) % n] - v[i];
        const float len = std::sqrt(Dot(e, e));
        const Vector2 nrm{e.y / len, -e.x / len};  // outward for counter-clockwise corners
        const float dn = Dot(d, nrm);
        if (dn < -1e-6f) {
            // The face moved out by the radius.
            const float t = (Dot(a - p, nrm) + kRadius) / dn;
            if (t > 1e-4f && t < best.t) {
                const Vector2 q = p + d * t - nrm * kRadius;
                // Position of the contact along the edge, 0 at this corner and 1 at the next.
                // Outside that range the flat face is missed and only the rounded corners can be
                // hit.
                const float s = Dot(q - a, e) / (len * len);
                if (s >= 0 && s <= 1) best = {t, nrm, 0};
            }
        }
        // The rounded corner.
        const Vector2 m = p - a;
        // Solves |m + d * t| = radius and takes the smaller root, the first touch. With m = (-3,
        // 0) and d = (1, 0), bq is -3, disc is the radius squared, and t is 3 minus the radius. A
        // positive cq means the ball starts outside the corner's circle.
        const float bq = Dot(m, d), cq = Dot(m, m) - kRadius * kRadius;
        const float disc = bq * bq - cq;
        if (disc >= 0 && cq > 0) {
            const float t = -bq - std::sqrt(disc);
            if (t > 1e-4f && t < best.t) {
                Vector2 nr = (p + d * t - a) * (1.0f / kRadius);
                if (Dot(nr, d) < 0) best = {t, nr, 0};
            }
        }
    }
    return best;
}

bool SameBits(Vector2 a, Vector2 b) {
    const float fa[2] = {a.x, a.y}, fb[2] = {b.x, b.y};
    return std::memcmp(fa, fb, sizeof fa) == 0;
}

struct Volley {
    std::vector<BoardBrick> bricks;
    std::vector<BoardPickup> pickups;
    std::vector<bool> alive, pickupLeft;
    VolleyOutcome out;
    // Every ball of a volley leaves from the same point along the same aim,
    // so it flies the path of the ball before it until a brick breaks: what
    // a segment hits depends only on where it starts, where it heads and
    // which bricks stand. The last ball's segments are kept with the count
    // of breaks they were found at, and one that starts alike at the same
    // count is taken as it was instead of sweeping every brick again.
    struct Segment {
        Vector2 p, d;
        unsigned breaks = 0;
        Hit best;
        bool home = false;
    };
    std::vector<Segment> trace;
    unsigned breaks = 0;  // bricks broken so far: names which ones still stand
    bool reusePaths = true;

    // Makes low bricks worth more: row 0 weighs 4, row 1 weighs 2.5 and row 2 weighs 2. Anything
    // below row 0 counts as row 0.
    float Weight(float y) const {
        const int row = std::max(0, RowOf(y));
        return 1.0f + 3.0f / (1.0f + static_cast<float>(row));
    }

    void Break(int i) {
        if (!alive[i]) return;
        alive[i] = false;
        ++breaks;
        ++out.broken;
        out.score += 4.0f * Weight(bricks[i].centre.y);
        const BoardBrick b = bricks[i];
        const bool row = b.blast == Blast::Row || b.blast == Blast::Cross;
        const bool col = b.blast == Blast::Column || b.blast == Blast::Cross;
        for (size_t j = 0; j < bricks.size(); ++j) {
            if (!alive[j]) continue;
            const float dx = std::fabs(bricks[j].centre.x - b.centre.x);
            const float dy = std::fabs(bricks[j].centre.y - b.centre.y);
            if ((row && dy < 0.55f) || (col && dx < 0.55f) ||
                (b.blast == Blast::Area && dx < 1.6f && dy < 1.6f))
                Break(static_cast<int>(j));
        }
    }

    void Damage(int i, int points) {
        if (!alive[i]) return;
        // Surplus weight is lost: a brick with 3 hits struck by weight 5 takes 3. In row 0 that
        // scores 12, plus 16 for the break.
        const int taken = std::min(points, bricks[i].hits);
        bricks[i].hits -= taken;
        out.damage += taken;
        out.score += static_cast<float>(taken) * Weight(bricks[i].centre.y);
        if (bricks[i].hits <= 0) Break(i);
    }

    // Pickups the segment from p to p + d * len enters.
    void Triggers(Vector2 p, Vector2 d, float len, int weight) {
        for (size_t k = 0; k < pickups.size(); ++k) {
            if (!pickupLeft[k]) continue;
            const Vector2 m = p - pickups[k].centre;
            // The segment that entered the pickup has already counted it, so a bounce inside does
            // not trigger it again.
            if (Dot(m, m) <= kPickupReach * kPickupReach) continue;  // already inside
            // Nearest approach to the pickup's centre, held within the segment so that nothing
            // beyond the next bounce counts.
            const float t = std::clamp(-Dot(m, d), 0.0f, len);
            const Vector2 q = m + d * t;
            if (Dot(q, q) > kPickupReach * kPickupReach) continue;
            const BoardPickup& pk = pickups[k];
            switch (pk.kind) {
                case PickupKind::PlusBall:
                    pickupLeft[k] = false;
                    ++out.ballsGained;
                    out.score += 6.0f;
                    break;
                // Lasers are not used up: each new entry, by this ball or a later one, strikes
                // again. A brick in both arms of a cross is still damaged once per entry.
                case PickupKind::LaserRow:
                case PickupKind::LaserColumn:
                case PickupKind::LaserCross: {
                    const bool row = pk.kind != PickupKind::LaserColumn;
                    const bool col = pk.kind != PickupKind::LaserRow;
                    for (size_t j = 0; j < bricks.size(); ++j) {
                        if (!alive[j]) continue;
                        if ((row && std::fabs(bricks[j].centre.y - pk.centre.y) < 0.55f) ||
                            (col && std::fabs(bricks[j].centre.x - pk.centre.x) < 0.55f))
                            Damage(static_cast<int>(j), weight);
                    }
                    break;
                }
                case PickupKind::Deflector: break;  // a random fling: nothing to count on
            }
        }
    }

    void Ball(Vector2 p, Vector2 d, int weight) {
        for (int seg = 0; seg < kMaxSegments; ++seg) {
            const size_t at = static_cast<size_t>(seg);
            if (reusePaths && at < trace.size() && trace[at].breaks == breaks && SameBits(trace[at].p, p) &&
                SameBits(trace[at].d, d)) {
                if (!Bounce(trace[at].best, trace[at].home, p, d, weight)) return;
                continue;
            }
            Hit best;
            bool home = false;
            Sweep(p, d, best, home);
            if (at >= trace.size()) trace.resize(at + 1);
            trace[at] = {p, d, breaks, best, home};
            if (!Bounce(best, home, p, d, weight)) return;
        }
    }

    // What the segment from p along d meets first: a wall, the top, the
    // launch line (home) or a standing brick.
    void Sweep(Vector2 p, Vector2 d, Hit& best, bool& home) const {
        const float wallX = kWallInnerX - kRadius;
        const float topY = kTopInnerY - kRadius;
        if (d.x > 1e-6f) best = {(wallX - p.x) / d.x, {-1, 0}, -1};
        else if (d.x < -1e-6f) best = {(-wallX - p.x) / d.x, {1, 0}, -1};
        if (d.y > 1e-6f) {
            const float t = (topY - p.y) / d.y;
            if (t < best.t) best = {t, {0, -1}, -1};
        }
        if (d.y < -1e-6f) {
            const float t = (kLaunchY - p.y) / d.y;
            if (t < best.t) {
                best = {t, {0, 1}, -1};
                home = true;
            }
        }
        for (size_t i = 0; i < bricks.size(); ++i) {
            if (!alive[i]) continue;
            Hit h = SweepBrick(bricks[i], p, d);
            if (h.t < best.t) {
                best = h;
                best.brick = static_cast<int>(i);
                home = false;
            }
        }
    }

    // The ball flies the segment to `best`: pickups on the way, the hit, the
    // bounce. False when the ball is done (home, or nothing ahead).
    bool Bounce(const Hit& best, bool home, Vector2& p, Vector2& d, int weight) {
        if (best.t == kNoHit) return false;
        Triggers(p, d, best.t, weight);
        p = p + d * best.t;
        if (home) return false;
        if (best.brick >= 0) Damage(best.brick, weight);
        d = d - best.normal * (2.0f * Dot(d, best.normal));
        // The game's stall rule keeps a ball from bouncing level forever.
        if (std::fabs(d.y) < 0.05f) d = Vector2{d.x, d.y < 0 ? -0.05f : 0.05f}.Normalized();
        return true;
    }
};

}  // namespace

// Extends the aim to height 2 or x = ±5.3, whichever is nearer. From (0, -4) along (0.6, 0.8) the
// height is reached first, after 7.5, at (4.5, 2). False means the point is not at least slightly
// above the aiming limit.
bool TouchPointFor(Vector2 launch, Vector2 direction, Vector2& out) {
    constexpr float kMaxX = 5.3f, kGoalY = 2.0f;
    const Vector2 dir = direction.Normalized();
    float len = (kGoalY - launch.y) / std::max(dir.y, 1e-3f);
    if (std::fabs(dir.x) > 1e-4f) len = std::min(len, ((dir.x > 0 ? kMaxX : -kMaxX) - launch.x) / dir.x);
    out = launch + dir * len;
    return len > 0 && out.y > kAimLimitY + 0.2f;
}

// Rounds to the nearest row, with row 0 centred on kYstart; 1.6 pitches above it gives row 2, and
// heights well below it give negative rows.
int RowOf(float y) { return static_cast<int>(std::lround((y - kYstart) / kRowPitch)); }

VolleyOutcome PredictVolley(const BoardModel& board, Vector2 direction, bool reusePaths) {
    // One aim is tried some sixty times a turn: the copies keep their room
    // from one try to the next (each try starts them afresh).
    thread_local Volley v;
    v.reusePaths = reusePaths;
    v.bricks.assign(board.bricks.begin(), board.bricks.end());
    v.pickups.assign(board.pickups.begin(), board.pickups.end());
    v.alive.assign(v.bricks.size(), true);
    v.pickupLeft.assign(v.pickups.size(), true);
    v.trace.clear();
    v.breaks = 0;
    v.out = {};
    const Vector2 d = direction.Normalized();
    const int balls = std::max(1, board.balls);
    const int traced = std::min(balls, kMaxTracedBalls);
    for (int i = 0; i < traced; ++i) {
        // Spread the volley's balls over the traced ones, heavier first.
        const int weight = balls / traced + (i < balls % traced ? 1 : 0);
        v.Ball(board.launch, d, weight);
    }
    VolleyOutcome out = v.out;
    for (size_t i = 0; i < v.bricks.size(); ++i) {
        if (!v.alive[i]) continue;
        ++out.bricksLeft;
        const int row = RowOf(v.bricks[i].centre.y);
        if (row <= 0) ++out.frontLeft;
        else if (row == 1) ++out.nearLeft;
    }
    out.score -= 400.0f * static_cast<float>(out.frontLeft) + 30.0f * static_cast<float>(out.nearLeft);
    if (out.bricksLeft == 0 && !board.bricks.empty()) out.score += 10000.0f;
    return out;
}

AimPlan BestAim(const BoardModel& board, float minDegrees) {
    constexpr float kPi = 3.14159265f;
    AimPlan best;
    bool have = false;
    auto tryAngle = [&](float deg) {
        if (deg < minDegrees || deg > 180.0f - minDegrees) return;
        const float rad = deg * kPi / 180.0f;
        const Vector2 d{math::Cos(rad), math::Sin(rad)};
        Vector2 touch;
        if (!TouchPointFor(board.launch, d, touch)) return;
        VolleyOutcome o = PredictVolley(board, d);
        if (!have || o.score > best.outcome.score) {
            best = {deg, d, o};
            have = true;
        }
    };
    constexpr float kStep = 3.0f;
    for (float deg = minDegrees; deg <= 180.0f - minDegrees + 1e-3f; deg += kStep) tryAngle(deg);
    // A closer look around the best of the fan.
    const float coarse = best.angleDegrees;
    for (float off : {-2.0f, -1.0f, 1.0f, 2.0f}) tryAngle(coarse + off);
    return best;
}

}  // namespace bv::aim
