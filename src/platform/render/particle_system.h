#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/picture.h"
#include "platform/render/render_device.h"
#include "platform/render/sprite.h"
#include "platform/render/world_graphic.h"

namespace platform {

/// Emits particles from a box around its object that fly in a straight line (rain, storm).
/// Particles live in world space: moving the object moves where new ones start, not the old.
/// Start values are read at each particle's birth, so a tween of `startSpeed` changes the
/// particles emitted from then on. Its random numbers are its own (seeded by `seed`), so it
/// never disturbs the game's.
class ParticleSystem : public WorldGraphic, public SpriteUser {
public:
    /// World units a second along `direction`.
    float startSpeed = 5;
    /// Seconds.
    float startLifetime = 2;
    /// World units across (the width of a streak).
    float startSize = 0.1f;
    Color startColor = Color::white();
    /// Particles a second.
    float emissionRate = 10;
    std::int32_t maxParticles = 1000;
    /// Width and height of the emitting box, centred on the object, in world units.
    Vec2 shapeSize{1, 0};
    /// Degrees from +x, counter-clockwise: -90 is straight down.
    float direction = -90;
    /// Degrees of random spread either side of `direction`.
    float spread = 0;
    /// A streak's length is startSize + speed x this (0: square particles).
    float lengthScale = 0;
    /// A picture for each particle; none: a plain rectangle.
    Sprite sprite;
    std::int32_t sortingOrder = 0;
    std::uint32_t seed = 1;

    struct Particle {
        Vec2 position;
        Vec2 velocity;
        float age = 0;
        float lifetime = 0;
        float size = 0;
        Color color;
    };
    std::size_t particleCount() const { return x_.size() - first_; }
    /// The live particles, oldest first: a copy, for looking at.
    std::vector<Particle> particles() const;
    void addSprites(std::vector<const Sprite*>& out) const override { out.push_back(&sprite); }
    /// Removes every particle.
    void clear();

    void onCreate() override { random_ = seed ? seed : 1; }
    void update() override;
    std::int32_t drawOrder() const override { return sortingOrder; }
    void paint(WorldPaint& paint) override;

private:
    float next01();
    void emit(Vec2 origin);
    void makeLook(std::size_t i, const PictureMapping& mapping);
    template <class F>
    void forEachColumn(F&& f);

    // The particles, oldest first, one array a quantity so that the frame's pass runs over
    // plain floats. Entries before `first_` are dead: the oldest die first, and dropping them
    // one by one would move every survivor every frame, so they go in bulk.
    std::size_t first_ = 0;
    std::vector<float> x_, y_, vx_, vy_, age_, lifetime_, size_;
    std::vector<Color> color_;
    /// How a particle is drawn, but for where: it stays from birth while the streak length and
    /// the picture's scale stay.
    struct Look {
        std::uint64_t stamp = 0;  // the length and scale it was made for; 0: not made yet
        Affine turn;              // placing it, without its position
        Vec3 middle;              // its quad's centre before the turn
        PlacedQuad quad;          // its size, angle and mirroring on the picture
        Rgba8 tint;
    };
    std::vector<Look> looks_;
    bool deathsInTurn_ = true;        // no particle has a shorter lifetime than one born before it
    std::vector<TextureDraw> draws_;  // kept between frames: no allocation per frame
    std::uint64_t lookStamp_ = 0;
    float lookLengthScale_ = 0;
    float lookScale_ = 0;
    double pending_ = 0;
    std::uint32_t random_ = 1;

public:
    static void describe(ComponentTypeBuilder<ParticleSystem>& type) {
        type.field("startSpeed", &ParticleSystem::startSpeed)
            .field("startLifetime", &ParticleSystem::startLifetime)
            .field("startSize", &ParticleSystem::startSize)
            .field("startColor", &ParticleSystem::startColor)
            .field("emissionRate", &ParticleSystem::emissionRate)
            .field("maxParticles", &ParticleSystem::maxParticles)
            .field("shapeSize", &ParticleSystem::shapeSize)
            .field("direction", &ParticleSystem::direction)
            .field("spread", &ParticleSystem::spread)
            .field("lengthScale", &ParticleSystem::lengthScale)
            .field("sprite", &ParticleSystem::sprite)
            .field("sortingOrder", &ParticleSystem::sortingOrder);
    }
};

}  // namespace platform
