/*
 * Steps a small world by sixtieths of a second and checks the particles a ParticleSystem holds,
 * then the draws it makes, against values worked out by hand or afresh from each particle. The
 * image tests render a colour ramp through a software device at 320 by 180 and compare the picture
 * with and without a camera effect. Both fixtures share the world and textures that RenderFixture
 * provides, and textures must be given its device before anything is painted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/render/camera_effects.h"
#include "platform/render/particle_system.h"
#include "platform/render/picture.h"
#include "platform/render/recording_device.h"
#include "platform/render/render_device.h"
#include "platform/render/render_fixture.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/screen.h"

namespace platform::render_test {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

class ParticleTest : public RenderFixture {
protected:
    // At 120 a second, one step of 1/60 s gives two drops, which is where the counts in these
    // tests come from. The shape is 10 wide about the emitter, so x stays within 5 either side.
    // Each call adds another emitter to the world.
    ParticleSystem& rain() {
        SceneObject& o = world.createObject("Rain");
        o.setPosition({0, 5, 0});
        auto& p = o.addComponent<ParticleSystem>();
        p.emissionRate = 120;
        p.startSpeed = 6;
        p.startLifetime = 1;
        p.shapeSize = {10, 0};
        return p;
    }
};

TEST_F(ParticleTest, EmitsAtItsRateAndParticlesFlyAtTheStartSpeedTheyWereBornWith) {
    ParticleSystem& p = rain();
    // Thirty steps of two drops make 60, and the oldest is half a second old, under its lifetime
    // of 1, so none has died yet.
    for (int i = 0; i < 30; ++i) {
        world.step(1.0f / 60);
    }
    EXPECT_EQ(p.particles().size(), 60u);  // half a second at 120 a second
    for (const auto& q : p.particles()) {
        EXPECT_NEAR(q.velocity.length(), 6, 1e-4);
        EXPECT_NEAR(q.velocity.x, 0, 1e-4);  // straight down
        EXPECT_LE(std::abs(q.position.x), 5);
        // Constant speed with no gravity: a drop aged 0.25 s is at 5 - 6 * 0.25 = 3.5.
        EXPECT_NEAR(q.position.y, 5 - 6 * q.age, 1e-3);
    }

    p.startSpeed = 12;  // a storm: new drops only
    world.step(1.0f / 60);
    world.step(1.0f / 60);
    // Two more steps give four drops at 12, while the 60 older ones keep 6; 9 lies midway between
    // the speeds. The oldest is now 32/60 s old, so none is lost to age.
    int fast = 0, slow = 0;
    for (const auto& q : p.particles()) {
        (q.velocity.length() > 9 ? fast : slow)++;
    }
    EXPECT_EQ(fast, 4);
    EXPECT_EQ(slow, 60);
}

TEST_F(ParticleTest, ParticlesDieAtTheirLifetimeAndNeverExceedTheCap) {
    ParticleSystem& p = rain();
    // Two seconds is twice the lifetime, so deaths have come to balance births. The tolerance of 2
    // allows one step's births more or less.
    for (int i = 0; i < 120; ++i) {
        world.step(1.0f / 60);
    }
    // One second of life at 120 a second: a steady 120 (born this frame included).
    EXPECT_NEAR(double(p.particles().size()), 120, 2);
    for (const auto& q : p.particles()) {
        EXPECT_LT(q.age, 1);
    }
    p.maxParticles = 50;
    p.clear();
    // Sixty steps would give 120 drops at this rate, so a count of exactly 50 comes from the cap.
    for (int i = 0; i < 60; ++i) {
        world.step(1.0f / 60);
    }
    EXPECT_EQ(p.particles().size(), 50u);
}

// A shorter lifetime from some moment on: those born after it die before older ones, which live
// on, in their order.
TEST_F(ParticleTest, ParticlesBornToDieSoonerDieBeforeTheOlderOnes) {
    ParticleSystem& p = rain();
    for (int i = 0; i < 30; ++i) {
        world.step(1.0f / 60);
    }
    p.startLifetime = 0.2f;
    // These 24 steps last 0.4 s, twice the new lifetime, so the first of the 48 short-lived drops
    // are dead by the end. The oldest drop of all is 54 steps old, 0.9 s, and still lives.
    for (int i = 0; i < 24; ++i) {
        world.step(1.0f / 60);
    }
    int older = 0, younger = 0;
    // Above any age a drop can reach here, so the first comparison holds.
    float previousAge = 2;
    for (const auto& q : p.particles()) {
        EXPECT_LT(q.age, q.lifetime);
        EXPECT_LE(q.age, previousAge);  // oldest first
        previousAge = q.age;
        (q.lifetime == 1 ? older : younger)++;
    }
    EXPECT_EQ(older, 60);         // born in the first half second, none a second old yet
    EXPECT_NEAR(younger, 24, 1);  // the last 0.2 s at 120 a second

    p.startLifetime = 1;
    // A full second at the old lifetime outlasts both the first 60 drops and the short-lived ones,
    // so the count returns to the steady 120.
    for (int i = 0; i < 60; ++i) {
        world.step(1.0f / 60);
    }
    for (const auto& q : p.particles()) {
        EXPECT_LT(q.age, q.lifetime);
    }
    EXPECT_NEAR(double(p.particles().size()), 120, 2);
}

// Each particle's draw, against one worked out afresh from the particle: while they fly and new
// ones are born, after the streak length changes, with square particles, and after the
// picture's scale changes.
TEST_F(ParticleTest, EachParticleIsDrawnAsItsFlightSays) {
    ParticleSystem& p = rain();
    p.lengthScale = 0.05f;
    // The spread gives drops different directions, so the turn of each streak has to be worked out
    // from its own velocity.
    p.spread = 40;
    p.startColor = {0.8f, 0.9f, 1, 0.6f};
    RecordingDevice device;
    textures.setDevice(&device);
    // Empties the recording, paints once and compares draw i with particle i, so the order must
    // match too. The comparisons are exact. A failed ASSERT leaves just this lambda, and the later
    // stages still run.
    const auto expectDrawnAfresh = [&](const PictureMapping& mapping, const char* when) {
        SCOPED_TRACE(when);
        device.batches.clear();
        WorldPaint paint{device, textures, mapping, log};
        p.paint(paint);
        ASSERT_EQ(device.batches.size(), 1u);
        const std::vector<TextureDraw>& drawn = device.batches[0].draws;
        const auto particles = p.particles();
        ASSERT_EQ(drawn.size(), particles.size());
        for (std::size_t i = 0; i < particles.size(); ++i) {
            const auto& q = particles[i];
            const float speed = q.velocity.length();
            const bool streak = speed > 0 && p.lengthScale > 0;
            // A streak's long side is the quad's y axis, hence the quarter turn taken off:
            // straight down is atan2(-6, 0) = -90 degrees, giving -180. A square or a resting
            // particle is not turned.
            const float turn = streak ? std::atan2(q.velocity.y, q.velocity.x) - kPi / 2 : 0;
            const Affine place =
                Affine::fromTrs({q.position.x, q.position.y, 0},
                                Quat::fromEuler({0, 0, turn * 180 / kPi}), {1, 1, 1});
            // At speed 6 and a length scale of 0.05 a streak is 0.3 longer than the particle's
            // size; with a scale of 0 the quad is size by size.
            const float h = p.lengthScale > 0 ? q.size + speed * p.lengthScale : q.size;
            const auto fresh = quadDraw(placeQuad(place, {-q.size / 2, -h / 2, q.size, h}, mapping),
                                        toRgba8(q.color));
            ASSERT_TRUE(fresh) << i;
            EXPECT_EQ(drawn[i].dest, fresh->dest) << i;
            EXPECT_EQ(drawn[i].center, fresh->center) << i;
            EXPECT_EQ(drawn[i].angleDegrees, fresh->angleDegrees) << i;
            EXPECT_EQ(drawn[i].flipY, fresh->flipY) << i;
            EXPECT_EQ(drawn[i].tint, fresh->tint) << i;
        }
    };
    const PictureMapping mapping{100, 960, 540};
    const auto fly = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            world.step(1.0f / 60);
        }
    };
    fly(20);
    expectDrawnAfresh(mapping, "first drawn");
    fly(20);
    // Ten of the 90 drops are born after this change. The expected tint is read from each
    // particle, so old and new colours may stand in one batch.
    p.startColor = {1, 0.5f, 0.2f, 1};
    fly(5);
    expectDrawnAfresh(mapping, "flown on, new ones born");
    // No step is taken between here and the smaller picture, so the same particles are painted
    // again with only the length scale or the mapping changed; a place or size kept from an
    // earlier paint would show.
    p.lengthScale = 0.12f;
    expectDrawnAfresh(mapping, "longer streaks");
    p.lengthScale = 0;
    expectDrawnAfresh(mapping, "square particles");
    p.lengthScale = 0.05f;
    expectDrawnAfresh(mapping, "streaks again");
    expectDrawnAfresh({50, 480, 270}, "a smaller picture");
    fly(1);
    expectDrawnAfresh({50, 480, 270}, "flown on in it");
}

TEST_F(ParticleTest, TheSameSeedGivesTheSameRain) {
    // Two emitters with equal settings, neither given a seed of its own, must agree exactly after
    // ten steps.
    ParticleSystem& a = rain();
    ParticleSystem& b = rain();
    for (int i = 0; i < 10; ++i) {
        world.step(1.0f / 60);
    }
    ASSERT_EQ(a.particles().size(), b.particles().size());
    for (std::size_t i = 0; i < a.particles().size(); ++i) {
        EXPECT_EQ(a.particles()[i].position, b.particles()[i].position);
    }
}

class EffectImageTest : public RenderFixture {
protected:
    EffectImageTest() {
        auto made = createSoftwareDevice(320, 180);
        // The ASSERT macros cannot be used in a constructor, so a failure is reported with EXPECT
        // and the move is guarded by hand.
        EXPECT_TRUE(made) << made.error();
        if (made) {
            device = std::move(*made);
        }
        textures.setDevice(device.get());
        world.setScreenSize({320, 180});
        // A soft gradient from dark to light, left to right.
        Bitmap ramp(320, 180);
        for (int y = 0; y < 180; ++y) {
            for (int x = 0; x < 320; ++x) {
                // Runs from 0 at the left edge to 255 at x = 319, since 319 * 255 / 319 = 255.
                // Green rises half as fast from 60, and blue falls as red rises.
                const auto v = std::uint8_t(x * 255 / 319);
                ramp.at(x, y) = {v, std::uint8_t(v / 2 + 60), std::uint8_t(255 - v), 255};
            }
        }
        textures.put("Test/ramp", ramp);
        camera = &makeCamera(0.9f);
        world.createObject("Back").addComponent<SpriteRenderer>().sprite = {"Test/ramp"};
    }

    // Renders the world as it stands and reads back the whole output. It does not step the world,
    // so two calls in a row differ only by what the test changed between them.
    Bitmap draw() {
        Screen screen(device.get(), textures, nullptr);
        EXPECT_TRUE(screen.render(world)) << device->lastError();
        Bitmap out;
        EXPECT_TRUE(device->readPixels(device->outputSize(), out));
        return out;
    }

    std::unique_ptr<RenderDevice> device;
    SceneObject* camera = nullptr;
};

TEST_F(EffectImageTest, ToonFlashDeepensDarksAndBurnsLightsOnlyWhileEnabled) {
    const Bitmap plain = draw();
    auto& toon = camera->addComponent<ToonEffect>();
    const Bitmap flashed = draw();
    // 2x^2: a quarter grey goes to an eighth, three quarters burn out to white.
    const auto red = [](const Bitmap& b, int x) { return int(b.at(x, 90).r); };
    EXPECT_NEAR(red(plain, 80), 64, 2);
    EXPECT_NEAR(red(flashed, 80), 32, 3);
    EXPECT_NEAR(red(plain, 240), 192, 2);
    EXPECT_EQ(red(flashed, 240), 255);
    expectLooksLike(flashed, "toon_flash");
    toon.setEnabled(false);
    // A tolerance of 0: once disabled, the effect must leave no trace in the picture.
    EXPECT_EQ(compareBitmaps(draw(), plain, 0).largestChannelDifference, 0);
}

TEST_F(EffectImageTest, RainStreaksFollowSizeAndFade) {
    const Bitmap dry = draw();
    auto& rain = camera->addComponent<RainEffect>();
    rain.size = 1;
    rain.fade = 1;
    // The only step in this test. The later pictures show the same moment of rain, so their
    // differences come from size and fade alone.
    world.step(0.5f);
    const Bitmap light = draw();
    expectLooksLike(light, "rain_overlay");
    const double lightShare = compareBitmaps(light, dry, 8).differingShare;
    rain.size = 2.5f;
    const double heavyShare = compareBitmaps(draw(), dry, 8).differingShare;
    EXPECT_GT(lightShare, 0.01);
    EXPECT_GT(heavyShare, lightShare * 1.5);  // longer, thicker streaks cover more
    rain.fade = 0.3f;
    const BitmapDifference faded = compareBitmaps(draw(), dry, 0);
    rain.fade = 1;
    EXPECT_LT(faded.largestChannelDifference,
              compareBitmaps(draw(), dry, 0).largestChannelDifference);
    // The effect is still enabled here, yet a fade of 0 must give the dry picture exactly.
    rain.fade = 0;
    EXPECT_EQ(compareBitmaps(draw(), dry, 0).largestChannelDifference, 0);
}

}  // namespace
}  // namespace platform::render_test
