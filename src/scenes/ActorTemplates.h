#pragma once
// The templates of every pooled board object and effect except the ball
// ("Templates/<pool object name>"), and the three free-standing templates
// "Prefabs/Stars", "Prefabs/RocketCollider" and "Prefabs/MagicNovaYellow".
namespace bv {

// Registers them all with Resources. Each factory builds an inactive object
// tree under the given parent and returns its root.
void RegisterActorTemplates();

}  // namespace bv
