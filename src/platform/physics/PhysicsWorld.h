#pragma once
// The runtime's Box2D world: 1 unit = 1 metre, no gravity, stepped at the fixed
// rate by the runtime. Contacts are queued during the step and dispatched after
// it, so no body is created, destroyed or disabled while Box2D is locked.
//
// Past ShardSet::kDefaultCapacity dynamic bodies the world spreads them over
// several Box2D worlds; PhysicsShards.h says how and what holds.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/physics/Collision2D.h"
#include "platform/physics/PhysicsShards.h"

class b2Body;
class b2Fixture;
class b2World;

namespace bv {

class Collider2D;
class GameObject;
class PhysicsWorld;
class Rigidbody2D;
class StepPool;
enum class BodyType;

// One Box2D body per object that has colliders or a Rigidbody2D.
struct BodyRecord {
    PhysicsWorld* world = nullptr;
    b2Body* body = nullptr;
    GameObject* object = nullptr;
    Rigidbody2D* rigidbody = nullptr;
    std::vector<Collider2D*> colliders;  // every collider component holding this record
    int owners = 0;             // components holding this record
    int liveParts = 0;          // live colliders plus a live Rigidbody2D
    unsigned syncedVersion = 0; // transform version the body was placed from
    uint64_t movedAt = 0;       // world clock when the body last moved or changed its shapes
    int moverSlot = -1;         // index among the moving (non-static) bodies, -1: static
    int shard = 0;              // the Box2D world the body lives in (0: the main world)
    bool mirrorsDue = false;    // set through its Rigidbody2D: mirrors to follow before the next step
    int dynamicLayer = -1;      // the layer it is counted on while dynamic, -1: not dynamic
    std::vector<b2Body*> mirrors;  // a non-dynamic body's copies in shards 1.. (index shard - 1)
};

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // One fixed step: re-place bodies whose objects the game moved, step Box2D,
    // copy moving bodies back to their transforms, dispatch contacts, then run
    // the trigger overlap pass.
    //
    // The trigger pass keeps what it found: when nothing moved or changed
    // since the last pass it is skipped (the overlaps are the same), and a
    // pair whose two bodies both stood still keeps its last verdict without
    // a new shape test. Enter and exit events and their order are those of a
    // full pass.
    void Step(float dt);

    // Collision matrix by layer number (0-31). All layers meet by default.
    // Box2D's own category and mask bits carry it: each layer in use gets one
    // of Box2D's 16 category bits and a fixture's mask holds the layers it
    // meets. A world that uses more than 16 layers switches for good to an
    // exact contact filter that reads the matrix (slower, same result).
    void SetLayerCollision(int a, int b, bool collide);
    bool LayersCollide(int a, int b) const;
    // Box2D category and mask for a fixture of `layer` (a trigger's meet
    // nothing: the trigger pass finds their overlaps). Gives the layer a
    // category bit on first use.
    struct LayerFilter {
        uint16_t category = 0;
        uint16_t mask = 0;
    };
    LayerFilter FilterFor(int layer, bool trigger);
    // True once the world has switched to the exact contact filter.
    bool exactLayerFilter() const { return exactFilter_; }
    uint32_t CollisionMask(int layer) const { return matrix_[static_cast<size_t>(layer & 31)]; }

    // Queries see bodies where their objects stand now (moved objects are
    // re-placed first). `layerMask` has bit n set for layer n. Sensors (triggers) count
    // only when queriesHitTriggers is true.
    bool queriesHitTriggers = true;
    RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, uint32_t layerMask);
    // Every collider the box meets moving `distance` along `direction`, nearest
    // first; distance 0 means everything overlapping the box where it stands.
    void BoxCastAll(Vector2 centre, Vector2 size, float angleDegrees, Vector2 direction, float distance,
                    uint32_t layerMask, std::vector<RaycastHit2D>& out);
    void OverlapCircleAll(Vector2 centre, float radius, uint32_t layerMask, std::vector<Collider2D*>& out);

    // The main world (shard 0): every static, kinematic and trigger body, and
    // the first dynamic ones.
    b2World& world() { return *shards_.worlds[0]; }
    int shardCount() const { return shards_.count(); }
    b2World& shard(int k) { return *shards_.worlds[static_cast<size_t>(k)]; }
    static constexpr int kMaxShards = ShardSet::kMax;
    static constexpr int kDefaultShardCapacity = ShardSet::kDefaultCapacity;
    // Makes ahead the worlds a volley of `dynamicBodies` balls will open (see
    // PhysicsShards.h), so opening one in play takes nothing from the heap.
    // `staticBodies`: the most bodies other than balls the main world may hold
    // at once (0: twice those it holds now), each mirrored in every world.
    void ReserveShards(int dynamicBodies, int staticBodies = 0);
    int spareShards() const { return static_cast<int>(shards_.spares.size()); }
    // Room in the overlap pass's lists for `triggers` triggers at once and
    // `pairs` overlaps between them and what they meet, and in the main
    // world's block allocator for `triggers` more bodies with a fixture each
    // (made on disabled bodies and destroyed: the broad phase is not touched),
    // so a volley that lends triggers out of pools takes nothing from the heap.
    void ReserveTriggers(size_t triggers, size_t pairs);
    size_t triggerCapacity() const;
    size_t pairCapacity() const;
    // A volley of up to `dynamicBodies` balls is spread evenly over the
    // worlds it needs from its first ball (PhysicsShards.h). Before
    // ReserveShards, which then makes those worlds ahead too.
    void SpreadBalls(int dynamicBodies);
    int spreadOver() const { return shards_.spreadOver; }
    // Dynamic bodies a world takes before the next one opens (tests lower it).
    void SetShardCapacity(int bodies) { shards_.capacity = bodies < 1 ? 1 : bodies; }
    int shardCapacity() const { return shards_.capacity; }
    // True while Box2D steps (no body or fixture may change).
    bool locked() const { return stepping_; }
    // The game's bodies (mirrors not counted).
    int bodyCount() const;
    // Solid contacts that began during the last step (for tests and benches).
    int lastStepContacts() const { return lastStepContacts_; }
    // Awake moving bodies after the last step (balls in flight).
    int movingBodies() const { return movingBodies_; }
    // The time Box2D's steps took by the wall clock, every step summed (worlds
    // stepped at once count once), while its step profile is on
    // (Box2DTimer.h; off, nothing is added). For benches.
    double box2dSeconds() const { return box2dMs_ * 0.001; }
    // Threads this world steps its shards on (1 until two worlds may hold
    // balls; then up to PhysicsThreads(), StepPool.h), and the world steps
    // that went to other threads so far (for tests and benches).
    int stepThreads() const;
    uint64_t stepsOnWorkers() const;

    // Called by the physics components; not for game code.
    BodyRecord* Acquire(GameObject& object);
    // The record the object's physics components already share (null: none).
    BodyRecord* RecordOf(GameObject& object) const;
    void Release(BodyRecord* record);
    void ApplyBodyType(BodyRecord* record);
    void PartLive(BodyRecord* record, bool live);
    void AddTrigger(Collider2D* c);
    void ForgetCollider(Collider2D* c);
    // The game set the body's place, speed or sleep directly: its mirrors
    // follow before the next step.
    void BodyChanged(BodyRecord* record);
    // A dynamic body's object moved to another layer.
    void DynamicLayerChanged(BodyRecord* record);
    // A body's fixtures were made or refiltered: the trigger pass learns
    // which layers a dynamic body may bring to its world.
    void NoteCategories(BodyRecord* record);
    // A collider's solid fixtures copied onto its body's mirrors, and taken off.
    void MirrorCollider(Collider2D* c);
    void UnmirrorCollider(Collider2D* c);
    // The body moved or its shapes, layer or liveness changed outside a step:
    // the trigger pass must look at it afresh.
    void NoteMoved(BodyRecord* record) {
        record->movedAt = clock_;
        ++changes_;
    }
    // Trigger passes that found nothing to look at, and shape tests spared
    // by kept verdicts (for tests and benches).
    uint64_t skippedTriggerPasses() const { return skippedPasses_; }
    uint64_t keptTriggerVerdicts() const { return keptVerdicts_; }

private:
    struct Impl;
    void SyncBodiesFromTransforms();
    void SyncTransformsFromBodies();
    void DispatchContacts();
    void RunTriggerPass();
    LayerFilter FilterOfAssigned(int layer, bool trigger) const;
    // Brings every fixture's filter up to date with the matrix and the bits.
    void RefilterAll();
    void SetMover(BodyRecord* record, bool moving);
    // Shards (PhysicsShards.cpp): which world a new dynamic body goes to (may
    // open one), moving a body to another world, and a static or kinematic
    // body's mirrors.
    int PickShard(int layer);
    // Dynamic bodies in different worlds never meet: only a layer that meets
    // no layer holding a dynamic body (its own included) may leave the main
    // world, and bodies whose layer stops qualifying come back to it.
    bool KeepsApart(int layer) const;
    void CountDynamic(BodyRecord* record, bool dynamic);
    void GatherThoseThatMeet();
    void OpenShard();
    // Threads to step up to `worlds` worlds at once (StepPool.h), if allowed.
    void MakeStepPool(int worlds);
    void StepWorlds(float dt);
    void Rehome(BodyRecord* record, int shard);
    void MakeMirrors(BodyRecord* record);
    void DropMirrors(BodyRecord* record);
    void SyncMirrors(BodyRecord* record);

    ShardSet shards_;
    std::unique_ptr<StepPool> pool_;    // made once two worlds may hold balls
    bool stepping_ = false;
    std::unique_ptr<Impl> impl_;
    std::vector<b2Fixture*> queryFound_;  // a query's candidates, reused
    std::array<uint32_t, 32> matrix_{};
    std::array<uint16_t, 32> layerBit_{};  // Box2D category bit per layer, 0: none yet
    int bitsUsed_ = 0;
    bool exactFilter_ = false;
    int lastStepContacts_ = 0;
    int movingBodies_ = 0;
    double box2dMs_ = 0;
    uint64_t clock_ = 1;        // advanced by every step
    uint64_t changes_ = 1;      // NoteMoved calls since the last trigger pass
    uint64_t lastPass_ = 0;     // clock of the last trigger pass
    uint64_t filterEpoch_ = 0;  // bumped by every change of the layer matrix
    uint64_t passEpoch_ = ~uint64_t{0};
    uint64_t skippedPasses_ = 0;
    uint64_t keptVerdicts_ = 0;
};

// Game-facing queries and settings over the running world.
class Physics2D {
public:
    static constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
    static uint32_t LayerBit(int layer) { return 1u << (layer & 31); }

    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance = 1000.0f,
                                uint32_t layerMask = kAllLayers);
    static std::vector<RaycastHit2D> BoxCastAll(Vector2 centre, Vector2 size, float angleDegrees, Vector2 direction,
                                                float distance, uint32_t layerMask = kAllLayers);
    // The same into `out` (cleared first), which keeps its room: no heap
    // allocation once it has held as many hits.
    static void BoxCastAll(Vector2 centre, Vector2 size, float angleDegrees, Vector2 direction, float distance,
                           uint32_t layerMask, std::vector<RaycastHit2D>& out);
    static std::vector<Collider2D*> OverlapCircleAll(Vector2 centre, float radius, uint32_t layerMask = kAllLayers);
};

}  // namespace bv
