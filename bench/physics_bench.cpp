/*
 * Measures a physics step over a crowded field of colliders, with and without the cost of moving
 * them. The fixture builds the field and keeps pointers to its hazards and contact counters.
 * Before each step the benchmarks shift the player and the hazards; the physics world then updates
 * the contacts and calls the hooks, which the counters add up for the report.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/random/random.h"
#include "platform/store/progress_store.h"

namespace platform {
namespace {

// Counts the contact hooks it hears, so that delivery is part of the cost.
struct ContactCounter : Component {
    std::int64_t heard = 0;
    void onTriggerEnter(Collider&) override { ++heard; }
    void onTriggerStay(Collider&) override { ++heard; }
    void onTriggerExit(Collider&) override { ++heard; }
    void onCollisionEnter(Collider&) override { ++heard; }
};

// The boss battle at its busiest: the player, 20 trigger zones and 180 falling hazards (boxes
// and circles, some spinning) over a 20 x 12 field.
struct Battle {
    Battle() {
        registerPhysicsComponents(registry);
        registry.add<ContactCounter>("ContactCounter");
        SceneObject& player = world.createObject("Player");
        player.addComponent<BoxCollider>().size = {0.6f, 1.2f};
        counters.push_back(&player.addComponent<ContactCounter>());
        for (int i = 0; i < 20; ++i) {
            SceneObject& zone = world.createObject("Zone");
            // Even zones stand at y 3 and odd ones at y -4, one unit apart in x. Neighbours in a
            // row are thus 2 apart and 1.5 wide, which leaves a gap of 0.5.
            zone.setPosition({-9.5f + i, (i % 2) ? -4.0f : 3.0f, 0});
            auto& box = zone.addComponent<BoxCollider>();
            box.size = {1.5f, 2.5f};
            box.isTrigger = true;
            counters.push_back(&zone.addComponent<ContactCounter>());
        }
        for (int i = 0; i < 180; ++i) {
            SceneObject& hazard = world.createObject("Barrage");
            hazard.setPosition({random.range(-10.0f, 10.0f), random.range(-6.0f, 9.0f), 0});
            // Every third hazard is a box, which gives 60 boxes and 120 circles.
            if (i % 3 == 0) {
                auto& box = hazard.addComponent<BoxCollider>();
                box.size = {0.3f, 0.8f};
                box.isTrigger = true;
            } else {
                auto& circle = hazard.addComponent<CircleCollider>();
                circle.radius = 0.25f;
                circle.isTrigger = true;
            }
            counters.push_back(&hazard.addComponent<ContactCounter>());
            hazards.push_back(&hazard);
            speeds.push_back(random.range(1.0f, 4.0f));
        }
        world.step(1.0f / 60);  // runs the start hooks
    }

    void moveEverything(float dt) {
        // The sine is taken before the time moves on, so the first call puts the player at x 0;
        // later ones swing it between -6 and 6.
        playerX = std::sin(t) * 6;
        t += dt;
        world.find("Player")->setPosition({playerX, -3, 0});
        for (std::size_t i = 0; i < hazards.size(); ++i) {
            SceneObject& h = *hazards[i];
            Vec3 p = h.position();
            // At speed 4 and a step of 0.02 s, a hazard falls 0.08 and drifts 0.024 to the left.
            p.x -= speeds[i] * dt * 0.3f;
            p.y -= speeds[i] * dt;
            // Adding the field's height, instead of resetting to the top, keeps the hazards'
            // spacing and all 180 in play: one at y -6.04 comes back at 8.96.
            if (p.y < -6) {
                p.y += 15;
            }
            if (p.x < -10) {
                p.x += 20;
            }
            h.setPosition(p);
            // One hazard in four turns 3 degrees a call, whatever dt is: 45 in all, 15 of them
            // boxes.
            if (i % 4 == 0) {
                h.setLocalEulerAngles({0, 0, h.localEulerAngles().z + 3});
            }
        }
    }

    ComponentRegistry registry;
    Log log;
    ProgressStore store{makeMemoryStoreBackend()};
    // The fixed seed gives both benchmarks, and repeated runs, the same starting field and speeds.
    Random random{11};
    World world{{registry, log, store, random}};
    PhysicsWorld physics{world};
    // Pointers to objects the world holds; they stay valid because nothing here destroys an object
    // while the fixture lives.
    std::vector<SceneObject*> hazards;
    std::vector<float> speeds;
    std::vector<ContactCounter*> counters;
    float t = 0;
    float playerX = 0;
};

std::int64_t heardBy(const Battle& b) {
    std::int64_t n = 0;
    for (const ContactCounter* c : b.counters) {
        n += c->heard;
    }
    return n;
}

// One physics step: every collider placed, contacts updated and delivered. Moving the objects
// (the game's own work) is outside the timing.
void BM_PhysicsStepBattle(benchmark::State& state) {
    Battle b;
    constexpr float kStep = 0.02f;
    for (auto _ : state) {
        state.PauseTiming();
        b.moveEverything(kStep);
        state.ResumeTiming();
        b.physics.step(b.world, kStep);
    }
    state.counters["colliders"] = static_cast<double>(b.physics.colliderCount());
    // The library divides the total by the number of iterations: 3000 hooks over 100 steps would
    // show as 30.
    state.counters["hooks/step"] =
        benchmark::Counter(static_cast<double>(heardBy(b)), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsStepBattle)->Unit(benchmark::kMicrosecond);

// The same, with the objects' movement inside the timing, as a frame pays for it.
void BM_PhysicsStepBattleWithMoves(benchmark::State& state) {
    Battle b;
    constexpr float kStep = 0.02f;
    for (auto _ : state) {
        b.moveEverything(kStep);
        b.physics.step(b.world, kStep);
    }
    state.counters["hooks/step"] =
        benchmark::Counter(static_cast<double>(heardBy(b)), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsStepBattleWithMoves)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform
