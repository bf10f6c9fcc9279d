#include "platform/render/camera_effects.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/camera.h"
#include "platform/render/picture.h"

namespace platform {
namespace {

template <class E>
const E* activeEffect(const World& world) {
    const Camera* camera = mainCamera(world);
    if (!camera) {
        return nullptr;
    }
    const E* e = camera->object().getComponent<E>();
    return e && e->activeAndEnabled() ? e : nullptr;
}

const RainEffect* activeRain(const World& world) {
    const RainEffect* r = activeEffect<RainEffect>(world);
    return r && r->fade > 0 && r->size > 0 ? r : nullptr;
}

// A small deterministic hash: the rain looks the same in every run and on every renderer.
float hash01(std::uint32_t n) {
    n = (n ^ 61u) ^ (n >> 16);
    n *= 9u;
    n ^= n >> 4;
    n *= 0x27d4eb2du;
    n ^= n >> 15;
    return float(n & 0xFFFFFF) / float(0x1000000);
}

bool copyTo(RenderDevice& device, Texture& from, Texture* to, FloatRect dest, BlendMode blend,
            std::uint8_t alpha = 255) {
    if (!device.setTarget(to)) {
        return false;
    }
    TextureDraw d;
    d.dest = dest;
    d.blend = blend;
    d.tint = {255, 255, 255, alpha};
    return device.draw(from, d);
}

FloatRect whole(const Texture& t) {
    return {0, 0, float(t.width()), float(t.height())};
}

}  // namespace

float blurLevels(float size, float height) {
    if (size <= 0 || height <= 0) {
        return 0;
    }
    // Blur radius in pixels grows with size and the picture's height: at 1080 pixels size 16
    // reaches six halvings (a 64-pixel spread).
    return std::log2(1 + 4 * size * height / 1080.0f);
}

bool CameraEffects::readPicture(const World& world) {
    const BlurEffect* b = activeEffect<BlurEffect>(world);
    return (b && b->size > 0) || activeEffect<ToonEffect>(world);
}

bool CameraEffects::drawOver(const World& world, RenderDevice& device, Vec2 size, double time,
                             Log& log) {
    const RainEffect* r = activeRain(world);
    if (r && !rain(device, *r, size, time)) {
        log.error("camera effects: " + device.lastError());
        return false;
    }
    return true;
}

Texture* CameraEffects::target(std::size_t index, int w, int h, RenderDevice& device) {
    if (targets_.size() <= index) {
        targets_.resize(index + 1);
    }
    std::shared_ptr<Texture>& t = targets_[index];
    if (!t || t->width() != w || t->height() != h) {
        t = device.createTexture(w, h, TextureUse::Target, true);
    }
    return t.get();
}

bool CameraEffects::apply(const World& world, RenderDevice& device, Texture& scene, PixelRect box,
                          double time, Log& log) {
    bool ok = true;
    if (activeEffect<ToonEffect>(world)) {
        ok = toon(device, scene) && ok;
    }
    if (const RainEffect* r = activeRain(world)) {
        ok = device.setTarget(&scene) &&
             rain(device, *r, {float(scene.width()), float(scene.height())}, time) && ok;
    }
    const BlurEffect* b = activeEffect<BlurEffect>(world);
    ok = blur(device, scene, b ? blurLevels(b->size, float(box.h)) : 0, box) && ok;
    if (!ok) {
        log.error("camera effects: " + device.lastError());
    }
    return ok;
}

bool CameraEffects::toon(RenderDevice& device, Texture& scene) {
    // 2x^2 per channel from copies alone: mod squares, add doubles. Darks sink, lights burn
    // out, mid-tones stay: a flat, punchy look on both renderers.
    Texture* t = target(0, scene.width(), scene.height(), device);
    if (!t) {
        return false;
    }
    return copyTo(device, scene, t, whole(*t), BlendMode::None) &&
           copyTo(device, scene, t, whole(*t), BlendMode::Mod) &&
           copyTo(device, *t, &scene, whole(scene), BlendMode::None) &&
           copyTo(device, *t, &scene, whole(scene), BlendMode::Add);
}

bool CameraEffects::rain(RenderDevice& device, const RainEffect& e, Vec2 size, double time) {
    if (!streak_) {
        // A streak fading in from its top, so that drops have a head and a tail.
        Bitmap b(4, 64);
        for (int y = 0; y < b.height; ++y) {
            for (int x = 0; x < b.width; ++x) {
                const float edge = (x == 0 || x == b.width - 1) ? 0.5f : 1.0f;
                b.at(x, y) = {255, 255, 255,
                              std::uint8_t(std::lround(255 * edge * float(y) / (b.height - 1)))};
            }
        }
        streak_ = device.createTexture(b, true);
        if (!streak_) {
            return false;
        }
    }
    const float unit = size.y / 1080.0f;
    const float length = 70 * e.size * unit;
    const float width = 2.5f * std::sqrt(e.size) * unit;
    const float slant = 12;  // degrees: wind
    const float fall = 1400 * unit;
    const Rgba8 base = toRgba8(e.color);
    drops_.clear();
    for (std::int32_t i = 0; i < e.drops; ++i) {
        const float speed = fall * (0.75f + 0.5f * hash01(std::uint32_t(i) * 3 + 1));
        const float span = size.y + length * 2;
        const float y =
            std::fmod(hash01(std::uint32_t(i) * 3 + 2) * span + float(time) * speed, span) - length;
        const float x = hash01(std::uint32_t(i) * 3 + 3) * (size.x + size.y * 0.25f) -
                        y * std::tan(slant * 3.14159265f / 180);
        const float depth = 0.5f + 0.5f * hash01(std::uint32_t(i) * 7 + 5);
        TextureDraw d;
        // At least two pixels wide: the software renderer drops thinner turned rectangles.
        d.dest = {x, y, std::max(2.0f, width * depth), length * depth};
        d.center = {d.dest.w / 2, d.dest.h / 2};
        d.angleDegrees = slant;
        d.blend = BlendMode::Blend;
        d.tint = base;
        d.tint.a = std::uint8_t(std::clamp(float(base.a) * e.fade * depth, 0.0f, 255.0f));
        drops_.push_back(d);
    }
    return device.drawAll(*streak_, drops_);
}

bool CameraEffects::tent(RenderDevice& device, Texture& picture, Texture& scratch) {
    // (1 2 1) / 4 along x into scratch, then along y back: the centre, then each neighbour
    // blended at the weight that leaves all three in those proportions.
    const auto pass = [&device](Texture& from, Texture& to, float dx, float dy) {
        const FloatRect w = whole(to);
        return copyTo(device, from, &to, w, BlendMode::None) &&
               copyTo(device, from, &to, {w.x - dx, w.y - dy, w.w, w.h}, BlendMode::Blend, 85) &&
               copyTo(device, from, &to, {w.x + dx, w.y + dy, w.w, w.h}, BlendMode::Blend, 64);
    };
    return pass(picture, scratch, 1, 0) && pass(scratch, picture, 0, 1);
}

bool CameraEffects::blur(RenderDevice& device, Texture& scene, float levels, PixelRect box) {
    const auto toOutput = [&](Texture& from, BlendMode blend, std::uint8_t alpha) {
        return device.setTarget(nullptr) && device.setViewport(box) &&
               copyTo(device, from, nullptr, {0, 0, float(box.w), float(box.h)}, blend, alpha);
    };
    const int n = int(std::ceil(levels));
    if (n <= 0) {
        return toOutput(scene, BlendMode::None, 255);
    }
    const int f = int(std::floor(levels));
    const float keep = f < n ? 1 - (levels - float(f)) : 0;  // weight of the sharper level f
    // Level k is the picture at 1/2^k size; down[k] for k >= 1, up[k] for 1 <= k < n.
    std::vector<Texture*> down(std::size_t(n) + 1), up(std::size_t(n) + 1);
    down[0] = &scene;
    for (int k = 1; k <= n; ++k) {
        const int w = std::max(1, (scene.width() + (1 << k) - 1) >> k);
        const int h = std::max(1, (scene.height() + (1 << k) - 1) >> k);
        down[std::size_t(k)] = target(std::size_t(k), w, h, device);
        if (!down[std::size_t(k)] ||
            !copyTo(device, *down[std::size_t(k) - 1], down[std::size_t(k)],
                    whole(*down[std::size_t(k)]), BlendMode::None)) {
            return false;
        }
        // A box-filtered halving aliases fine patterns into blotches; a tent at the small
        // levels (cheap there) smooths them away.
        if (k >= 2) {
            Texture* scratch = target(64 + std::size_t(k), w, h, device);
            if (!scratch || !tent(device, *down[std::size_t(k)], *scratch)) {
                return false;
            }
        }
        if (k < n) {
            up[std::size_t(k)] = target(32 + std::size_t(k), w, h, device);
            if (!up[std::size_t(k)]) {
                return false;
            }
        }
    }
    // Back up one doubling at a time, so the enlargement is smooth, mixing in the sharper level
    // where the fractional strength asks for it.
    Texture* current = down[std::size_t(n)];
    for (int k = n - 1; k >= 0; --k) {
        const bool mix = k == f && keep > 0;
        const auto alpha = std::uint8_t(std::lround(keep * 255));
        if (k == 0) {
            return toOutput(*current, BlendMode::None, 255) &&
                   (!mix || toOutput(scene, BlendMode::Blend, alpha));
        }
        Texture* dst = up[std::size_t(k)];
        if (!copyTo(device, *current, dst, whole(*dst), BlendMode::None) ||
            (mix &&
             !copyTo(device, *down[std::size_t(k)], dst, whole(*dst), BlendMode::Blend, alpha))) {
            return false;
        }
        current = dst;
    }
    return true;
}

}  // namespace platform
