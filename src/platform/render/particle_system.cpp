/*
 * Moves, ages, buries and emits particles in `update`, then turns the live ones into a single
 * batch of textured quads in `paint`. Each particle is one index across parallel arrays, with the
 * live range running from `first_` to the end in order of birth. What a quad looks like apart from
 * its position is worked out once and reused, a stamp telling whether it still fits the current
 * streak length and picture scale.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/texture_cache.h"

namespace platform {

// Takes the top 24 bits, which a float holds exactly, so the result runs from 0 up to but not
// including 1. A state of 0 would stay 0 for good, which is why `onCreate` replaces a zero seed.
float ParticleSystem::next01() {
    // xorshift32: small, fast and the same everywhere.
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return float(random_ >> 8) / float(1 << 24);
}

// Every per-particle array has to be listed here: removal goes through this method, and an array
// left out would fall out of step with the others.
template <class F>
void ParticleSystem::forEachColumn(F&& f) {
    f(x_);
    f(y_);
    f(vx_);
    f(vy_);
    f(age_);
    f(lifetime_);
    f(size_);
    f(color_);
    f(looks_);
}

std::vector<ParticleSystem::Particle> ParticleSystem::particles() const {
    std::vector<Particle> out;
    for (std::size_t i = first_; i < x_.size(); ++i) {
        out.push_back(
            {{x_[i], y_[i]}, {vx_[i], vy_[i]}, age_[i], lifetime_[i], size_[i], color_[i]});
    }
    return out;
}

void ParticleSystem::clear() {
    forEachColumn([](auto& column) { column.clear(); });
    first_ = 0;
    deathsInTurn_ = true;
}

void ParticleSystem::update() {
    const float dt = world().time().deltaTime;
    const std::size_t end = x_.size();
    for (std::size_t i = first_; i < end; ++i) {
        age_[i] += dt;
        x_[i] += vx_[i] * dt;
        y_[i] += vy_[i] * dt;
    }
    // Written as a negation so that a NaN lifetime counts as alive; `emit` words its comparison
    // the same way.
    const auto alive = [this](std::size_t i) { return !(age_[i] >= lifetime_[i]); };
    while (first_ < end && !alive(first_)) {
        ++first_;
    }
    // Ages grow alike, so while lifetimes never fall along the particles the oldest die first;
    // after a shorter one was born, any may die out of turn.
    for (std::size_t i = first_; i < end && !deathsInTurn_; ++i) {
        if (!alive(i)) {
            // Everything before `i` is alive. Later survivors slide down over the dead in their
            // old order, and `kept` stays below `j`, so nothing is overwritten before it is read.
            std::size_t kept = i;
            for (std::size_t j = i + 1; j < end; ++j) {
                if (alive(j)) {
                    forEachColumn([&](auto& column) { column[kept] = column[j]; });
                    ++kept;
                }
            }
            forEachColumn([&](auto& column) { column.resize(kept); });
            break;
        }
    }
    if (particleCount() == 0) {
        deathsInTurn_ = true;
    }
    // The dead front goes once it is at least as long as the living part: with 300 dead and 300
    // alive, 300 entries move once and `first_` returns to 0. This also empties the arrays when
    // the last particle dies.
    if (first_ > 0 && first_ >= x_.size() - first_) {
        forEachColumn([this](auto& column) {
            column.erase(column.begin(), column.begin() + std::ptrdiff_t(first_));
        });
        first_ = 0;
    }

    // The fraction carries over between frames: at 10 a second and 0.016 s a frame, 0.16 is added
    // each time, so the seventh frame reaches 1.12, emits one and keeps 0.12.
    pending_ += double(std::max(emissionRate, 0.0f)) * dt;
    const Vec3 origin = object().position();
    while (pending_ >= 1) {
        // Taken off even when the limit blocks the birth, so births missed at the limit do not
        // burst out later.
        pending_ -= 1;
        if (std::int32_t(particleCount()) < maxParticles) {
            emit(origin.xy());
        }
    }
}

void ParticleSystem::emit(Vec2 origin) {
    if (particleCount() > 0 && !(startLifetime >= lifetime_.back())) {
        deathsInTurn_ = false;
    }
    // The three random draws come in a fixed order, x, y, then angle; changing it changes what a
    // given seed produces.
    x_.push_back(origin.x + (next01() - 0.5f) * shapeSize.x);
    y_.push_back(origin.y + (next01() - 0.5f) * shapeSize.y);
    // With direction -90 and spread 10 the angle falls between -100 and -80 degrees.
    const float angle = (direction + (next01() * 2 - 1) * spread) * std::numbers::pi_v<float> / 180;
    vx_.push_back(std::cos(angle) * startSpeed);
    vy_.push_back(std::sin(angle) * startSpeed);
    age_.push_back(0);
    lifetime_.push_back(startLifetime);
    size_.push_back(startSize);
    color_.push_back(startColor);
    // An empty look has stamp 0, which `paint` never uses as the current one, so it is made at the
    // first painting.
    looks_.emplace_back();
}

void ParticleSystem::makeLook(std::size_t i, const PictureMapping& mapping) {
    Look& look = looks_[i];
    const Vec2 velocity{vx_[i], vy_[i]};
    const float size = size_[i];
    const float speed = velocity.length();
    const float length = size + speed * lengthScale;
    // Along the flight for streaks: the quad's long side follows the velocity.
    const float turn = speed > 0 && lengthScale > 0
                           ? std::atan2(velocity.y, velocity.x) - std::numbers::pi_v<float> / 2
                           : 0;
    // The quad's long side is its local y axis, hence the quarter turn taken off the flight angle:
    // flying along +x gives -90 degrees.
    look.turn = Affine::fromTrs({}, Quat::fromEuler({0, 0, turn * 180 / std::numbers::pi_v<float>}),
                                {1, 1, 1});
    const float h = lengthScale > 0 ? length : size;
    const FloatRect local{-size / 2, -h / 2, size, h};
    // Where the quad goes depends on the position alone; the rest is the same wherever it is.
    look.middle = {local.x + local.w / 2, local.y + local.h / 2, 0};
    look.quad = placeQuad(look.turn, local, mapping);
    look.tint = toRgba8(color_[i]);
    look.stamp = lookStamp_;
}

void ParticleSystem::paint(WorldPaint& paint) {
    Texture* texture = sprite.empty() ? paint.textures.white() : paint.textures.texture(sprite);
    if (!texture) {
        return;
    }
    // Raising the stamp outdates all looks at once without touching them. The mapping's offset is
    // not compared because it only moves the centre, which is worked out anew below.
    if (lookStamp_ == 0 || lengthScale != lookLengthScale_ || paint.mapping.scale != lookScale_) {
        ++lookStamp_;
        lookLengthScale_ = lengthScale;
        lookScale_ = paint.mapping.scale;
    }
    draws_.clear();
    for (std::size_t i = first_; i < x_.size(); ++i) {
        if (looks_[i].stamp != lookStamp_) {
            makeLook(i, paint.mapping);
        }
        const Look& look = looks_[i];
        Affine place = look.turn;
        place.t = {x_[i], y_[i], 0};
        PlacedQuad q = look.quad;
        q.center = paint.mapping.toPicture(place.apply(look.middle).xy());
        if (std::optional<TextureDraw> d = quadDraw(q, look.tint)) {
            draws_.push_back(*d);
        }
    }
    if (!paint.device.drawAll(*texture, draws_)) {
        paint.log.error("drawing particles of \"" + object().path() +
                        "\": " + paint.device.lastError());
    }
}

}  // namespace platform
