#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/texture_cache.h"

namespace platform {

float ParticleSystem::next01() {
    // xorshift32: small, fast and the same everywhere.
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return float(random_ >> 8) / float(1 << 24);
}

void ParticleSystem::update() {
    const float dt = world().time().deltaTime;
    for (Particle& p : particles_) {
        p.age += dt;
        p.position = p.position + p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

    pending_ += double(std::max(emissionRate, 0.0f)) * dt;
    const Vec3 origin = object().position();
    while (pending_ >= 1) {
        pending_ -= 1;
        if (std::int32_t(particles_.size()) >= maxParticles) {
            continue;
        }
        Particle p;
        p.position = {origin.x + (next01() - 0.5f) * shapeSize.x,
                      origin.y + (next01() - 0.5f) * shapeSize.y};
        const float angle =
            (direction + (next01() * 2 - 1) * spread) * std::numbers::pi_v<float> / 180;
        p.velocity = Vec2{std::cos(angle), std::sin(angle)} * startSpeed;
        p.lifetime = startLifetime;
        p.size = startSize;
        p.color = startColor;
        particles_.push_back(p);
    }
}

void ParticleSystem::paint(WorldPaint& paint) {
    Texture* texture = sprite.empty() ? paint.textures.white() : paint.textures.texture(sprite);
    if (!texture) {
        return;
    }
    draws_.clear();
    for (const Particle& p : particles_) {
        const float speed = p.velocity.length();
        const float length = p.size + speed * lengthScale;
        // Along the flight for streaks: the quad's long side follows the velocity.
        const float turn = speed > 0 && lengthScale > 0 ? std::atan2(p.velocity.y, p.velocity.x) -
                                                              std::numbers::pi_v<float> / 2
                                                        : 0;
        const Affine place = Affine::fromTrs(
            {p.position.x, p.position.y, 0},
            Quat::fromEuler({0, 0, turn * 180 / std::numbers::pi_v<float>}), {1, 1, 1});
        const float h = lengthScale > 0 ? length : p.size;
        const PlacedQuad q = placeQuad(place, {-p.size / 2, -h / 2, p.size, h}, paint.mapping);
        if (std::optional<TextureDraw> d = quadDraw(q, toRgba8(p.color))) {
            draws_.push_back(*d);
        }
    }
    if (!paint.device.drawAll(*texture, draws_)) {
        paint.log.error("drawing particles of \"" + object().path() +
                        "\": " + paint.device.lastError());
    }
}

}  // namespace platform
