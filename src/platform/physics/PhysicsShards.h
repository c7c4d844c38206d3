#pragma once
// Big volleys: one PhysicsWorld over several Box2D worlds ("shards").
//
// Why. Box2D's continuous-collision pass scans every contact of its world
// once for each impact it resolves, and its broad phase hands over every pair
// of overlapping balls only for the filter to turn them away, so one world's
// step grows with the square of the balls in flight. Balls never meet balls,
// so past `capacity` dynamic bodies per world the runtime opens another world
// (up to kMax) and gives each new dynamic body to the least loaded one.
//
// The rules that keep a sharded world playing as one world would:
// - Shard 0 is the main world: every static, kinematic and trigger body lives
//   there, and the first dynamic ones. Every other shard holds a mirror of
//   each solid static and kinematic body of the main world, kept in step with
//   it before every step (place, enabled, type, shapes, layer filter, and a
//   kinematic body's velocity), so a ball meets exactly what it met before.
//   A mirror carries its body's record; IsMirrorBody (BodyCopy.h) tells them
//   apart, and ray casts, box casts, overlap queries and the trigger pass
//   look in every shard and skip the mirrors.
// - Only a dynamic body whose layer meets no layer holding a dynamic body
//   (its own included) may leave the main world (KeepsApart). When that
//   stops holding (a new dynamic layer, a matrix or layer change) such bodies
//   come back to the main world, so two bodies that may meet always share a
//   world.
// - A body that stops being dynamic moves back to the main world and gets
//   its mirrors; one that becomes dynamic loses them and may move out.
//   Moving a body between worlds recreates it and its fixtures there; its
//   contacts end without events, as when a collider leaves.
// - Worlds are opened between steps only, never closed while the world
//   lives (their memory is kept for the next volley).
// - ReserveShards makes worlds ahead (at level start, for the most balls the
//   level can put in flight): each is made exactly as an opened one would be,
//   then set aside, unstepped, until a volley needs it. Opening takes the next
//   one, so which balls go where, and every seeded game, stays the same; only
//   the heap work moves out of play. Each spare also holds room for mirrors
//   of the board and for a full world of balls (WarmBlocks).
// - SpreadBalls (before ReserveShards, for the most balls the level can put
//   in flight) spreads a volley over its worlds from the first ball: the worlds
//   it will need (an even number when more than one, so they share out
//   evenly over two or four cores) open for the first dynamic bodies, and
//   each later one goes to the least loaded, so every world holds about as
//   many balls as the others and they fly at the same time. Without it,
//   worlds fill one after the other (the first `capacity` balls in the main
//   one). It decides where balls fly, so it changes seeded games of volleys
//   past `capacity` balls; native and browser builds do the same. Worlds then
//   step at once (StepPool.h), which changes nothing in a game.
// - Each world keeps room for kReservedContacts contacts and a few thousand
//   broad-phase pairs from the start (ReserveContacts), so a volley's peaks
//   allocate nothing.
//
// What changes against one world: the order in which Box2D finds, solves and
// reports a ball's contacts, so a seeded game splits differently from a
// one-world build (SetShardCapacity of a large number gives one world).
//
// The bodies' side of this (opening a shard, picking one, rehoming a body,
// making and syncing mirrors) is PhysicsWorld's own code in PhysicsShards.cpp;
// this header holds the state it keeps.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class b2Shape;
class b2World;

namespace bv {

struct ShardSet {
    static constexpr int kMax = 16;
    static constexpr int kDefaultCapacity = 64;
    // Contacts each world keeps room for from the start (a full world of
    // balls in a dense pocket holds about 6 each).
    static constexpr int kReservedContacts = 512;

    std::vector<std::unique_ptr<b2World>> worlds;  // [0]: the main world
    std::vector<std::unique_ptr<b2World>> spares;  // made ahead, handed out in order (taken from the back)
    std::vector<int> dynamicIn;                    // dynamic bodies per world
    std::vector<int> movingIn;                     // per world, bodies awake and moving after the last step
    std::array<int, 32> dynamicOnLayer{};          // dynamic bodies per layer
    // Per world, the category bits any dynamic fixture there has had: a
    // trigger that meets none of them need not look in that world's other
    // bodies, which are all mirrors.
    std::vector<uint16_t> dynamicCategories;
    int capacity = kDefaultCapacity;  // dynamic bodies a world takes before the next one opens
    int spreadOver = 1;  // worlds the first dynamic bodies open (SpreadBalls)

    int count() const { return static_cast<int>(worlds.size()); }
};

// Box2D takes memory from the heap whenever a world holds more contacts than
// ever before (its block allocator) or its broad phase finds more pairs in
// one pass than ever before (its pair buffer), and never gives it back.
// Making `count` contacts and `count` x 7.5 pairs once, far from everything,
// leaves that much room, so a volley's frames allocate nothing when their
// contacts and pairs peak (a world's 64 fast balls in a dense pocket find a
// few thousand pairs a pass: each fattened box reaches ahead of its ball).
// For a new world, before it gets a listener and filter.
//
// The circles stand in small piles apart from each other: one pile of them
// all would list every pair (count squared over two), which costs
// milliseconds and a pair buffer of megabytes. Density 0 spares a mass
// update per added circle.
void ReserveContacts(b2World& world, int count);

// Box2D's block allocator keeps what it hands out, and a fresh world has one
// chunk of each block size: its first hundred bodies or polygon fixtures take
// a new chunk from the heap. Making `bodies` bodies, and `copies` fixtures of
// each of `shapes` on a disabled body, once, and destroying them, leaves that
// room without touching the broad phase or the contacts (a disabled body has
// no proxies), so the world steps exactly as it would have.
void WarmBlocks(b2World& world, int bodies, const std::vector<const b2Shape*>& shapes, int copies);

}  // namespace bv
