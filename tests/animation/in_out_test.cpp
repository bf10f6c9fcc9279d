/*
 * Plays InOut's appear and back runs frame by frame and checks poses, curves, start and end times,
 * sounds and what becomes of the object. Objects built in code stay inactive until their fields
 * are set; runs then follow from activation, Back(), NowBack() or Run_Anime(). Random durations
 * are predicted by a twin source, which has to draw in the same order as the components do. Many
 * checks sit one frame before and one frame after an event, so a small shift in when a run begins,
 * ends or cleans up makes them fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "animation/floater.h"
#include "animation/in_out.h"
#include "animation/animation_test_support.h"
#include "app/game_fixture.h"
#include "platform/audio/audio_source.h"
#include "platform/tween/ease.h"
#include "platform/ui/graphic.h"

namespace zhuxi::test {
namespace {

using platform::Color;
using platform::Ease;
using platform::SceneObject;
using platform::Vec2;
using platform::Vec3;
using Kind = InOut::Type;
using Curve = InOut::Type2;
using Begin = InOut::Type3;

/// A text whose reveal can be read to a fraction of a percent.
const std::string kLongText(600, 'a');

class InOutTest : public GameTest {
protected:
    InOutTest() {
        registerGame();
        // Two clips with different paths: players are given Se/Idle and runs Se/Pop, so the path a
        // player holds tells whether a run has used it.
        writeClip("Se/Idle", 10);
        writeClip("Se/Pop", 10);
    }

    /// An object whose hooks wait for `setActive(true)`, so that its components can be set up
    /// as scene data would set them.
    SceneObject& inactive(const std::string& name, SceneObject* parent = nullptr) {
        SceneObject& o = world.createObject(name, parent);
        o.setActive(false);
        return o;
    }
    /// An inactive object with an InOut that animates scale from 0 to its rest scale of 1.
    InOut& scaleObject(const std::string& name = "Box", SceneObject* parent = nullptr) {
        SceneObject& o = inactive(name, parent);
        auto& io = o.addComponent<InOut>();
        io.TheAnime = Kind::縮放;
        io.time = 0.5f;
        // With Die on, a back run can end by destroying the object and leave the returned
        // reference dangling. Tests of that ending switch it on themselves and hold a Ref.
        io.Die = false;
        return io;
    }
    platform::AudioSource& player(SceneObject& o, const char* clip = "Se/Idle") {
        auto& source = o.addComponent<platform::AudioSource>();
        // Keeps activation from starting the clip, so that a playing source means that a run
        // started it. A null `clip` gives a player that holds no clip at all.
        source.setPlayOnAwake(false);
        if (clip) {
            source.setClip(platform::AudioClip(clip));
        }
        return source;
    }
    void frames(int n) { step(n * kDt); }
    float scaleOf(const InOut& io) const { return io.object().localScale().x; }
};

// The kinds --------------------------------------------------------------------------------

using Value = std::variant<std::string, std::vector<float>>;

struct KindCase {
    const char* name;
    Kind kind;
    Begin begin;
    /// Gives the object its rest pose, targets and begin values.
    std::function<void(SceneObject&, InOut&)> build;
    // Returns the animated value, as text or as a list of components; the three values below must
    // hold the same alternative.
    std::function<Value(SceneObject&)> read;
    Value shownFirst, rest, afterBack;
};

// The expected value decides how to compare. If `actual` holds the other alternative, std::get
// throws and the test fails.
void expectValue(const Value& actual, const Value& expected, const std::string& when) {
    if (const auto* text = std::get_if<std::string>(&expected)) {
        EXPECT_EQ(std::get<std::string>(actual), *text) << when;
        return;
    }
    const auto& want = std::get<std::vector<float>>(expected);
    const auto& got = std::get<std::vector<float>>(actual);
    ASSERT_EQ(got.size(), want.size()) << when;
    for (std::size_t i = 0; i < want.size(); ++i) {
        // The longest way in the table is the UI row's 320 units. In the first frame the tween is
        // 0.0067 s into 0.5 s, which on the InCirc curve is about 9e-5 of the way, or 0.03 units,
        // inside the tolerance.
        EXPECT_NEAR(got[i], want[i], 0.05) << when << ", component " << i;
    }
}

platform::UiImage& image(SceneObject& o, Color c) {
    auto& i = o.addComponent<platform::UiImage>();
    i.color = c;
    return i;
}
platform::UiText& text(SceneObject& o, std::string s, Color c = Color::white()) {
    auto& t = o.addComponent<platform::UiText>();
    t.text = std::move(s);
    t.color = c;
    return t;
}

Value colourOf(SceneObject& o) {
    return v(colourTargetOf(o)->color);
}
Value anchoredOf(SceneObject& o) {
    const Vec2 a = o.rect()->anchoredPosition;
    return std::vector<float>{a.x, a.y};
}

const std::vector<KindCase> kKindCases = {
    {"text, own", Kind::文字, Begin::絕對, [](SceneObject& o, InOut&) { text(o, "竹溪村的夏天"); },
     [](SceneObject& o) -> Value { return textTargetOf(o)->text; }, "", "竹溪村的夏天", ""},
    {"text, first child's", Kind::文字, Begin::相對,
     [](SceneObject& o, InOut&) {
         // The label is created first and so is child 0, the one searched for a text. Its markup
         // has to come back whole at the end of the appear run.
         text(o.world().createObject("Label", &o), "<b>夏</b>天");
         o.world().createObject("Other", &o);
     },
     [](SceneObject& o) -> Value { return o.child(0)->getComponent<platform::UiText>()->text; }, "",
     "<b>夏</b>天", ""},
    {"colour, absolute", Kind::變色, Begin::絕對,
     [](SceneObject& o, InOut& io) {
         image(o, {1, 0.5f, 0.25f, 1});
         io.begin_col = {0, 0, 1, 0.5f};
     },
     colourOf, v(Color{0, 0, 1, 0.5f}), v(Color{1, 0.5f, 0.25f, 1}), v(Color{0, 0, 1, 0.5f})},
    {"colour, relative alpha", Kind::變色, Begin::相對,
     [](SceneObject& o, InOut& io) {
         // An offset of -1 on alpha alone turns 1 into 0 and leaves red, green and blue as they
         // were.
         image(o, {1, 0.5f, 0.25f, 1});
         io.begin_col = {0, 0, 0, -1};
     },
     colourOf, v(Color{1, 0.5f, 0.25f, 0}), v(Color{1, 0.5f, 0.25f, 1}),
     v(Color{1, 0.5f, 0.25f, 0})},
    {"colour, own text before a child's image", Kind::變色, Begin::絕對,
     [](SceneObject& o, InOut& io) {
         // Both the object and its child have a graphic here; the object's own must win. The
         // child's white image would hide a wrong choice if `read` went through colourTargetOf, so
         // that row reads the text directly.
         text(o, "字", {0.2f, 0.4f, 0.6f, 1});
         image(o.world().createObject("Icon", &o), {1, 1, 1, 1});
         io.begin_col = {1, 1, 1, 0};
     },
     [](SceneObject& o) -> Value { return v(o.getComponent<platform::UiText>()->color); },
     v(Color{1, 1, 1, 0}), v(Color{0.2f, 0.4f, 0.6f, 1}), v(Color{1, 1, 1, 0})},
    {"colour, first child's text", Kind::變色, Begin::絕對,
     [](SceneObject& o, InOut& io) {
         text(o.world().createObject("Label", &o), "字", {0.2f, 0.4f, 0.6f, 1});
         io.begin_col = {1, 1, 1, 0};
     },
     colourOf, v(Color{1, 1, 1, 0}), v(Color{0.2f, 0.4f, 0.6f, 1}), v(Color{1, 1, 1, 0})},
    {"scale, absolute", Kind::縮放, Begin::絕對, [](SceneObject&, InOut& io) { io.begin_sca = {}; },
     [](SceneObject& o) -> Value { return v(o.localScale()); }, v(Vec3{0, 0, 0}), v(Vec3{1, 1, 1}),
     v(Vec3{0, 0, 0})},
    {"scale, relative", Kind::縮放, Begin::相對,
     [](SceneObject& o, InOut& io) {
         // The offset is added per component: {2, 2, 1} + {1, 0, 0} = {3, 2, 1}.
         o.setLocalScale({2, 2, 1});
         io.begin_sca = {1, 0, 0};
     },
     [](SceneObject& o) -> Value { return v(o.localScale()); }, v(Vec3{3, 2, 1}), v(Vec3{2, 2, 1}),
     v(Vec3{3, 2, 1})},
    {"position, absolute", Kind::位移, Begin::絕對,
     [](SceneObject& o, InOut& io) {
         o.setPosition({1, 2, 0});
         io.begin_pos = {5, 5, 1};
     },
     [](SceneObject& o) -> Value { return v(o.position()); }, v(Vec3{5, 5, 1}), v(Vec3{1, 2, 0}),
     v(Vec3{5, 5, 1})},
    {"position, relative", Kind::位移, Begin::相對,
     [](SceneObject& o, InOut& io) {
         o.setPosition({1, 2, 0});
         io.begin_pos = {0, -3, 0};
     },
     [](SceneObject& o) -> Value { return v(o.position()); }, v(Vec3{1, -1, 0}), v(Vec3{1, 2, 0}),
     v(Vec3{1, -1, 0})},
    // UI begin values are anchored positions, going and coming: the back run ends where the
    // appear run started, whatever the world position of the anchor.
    {"position, UI absolute", Kind::位移, Begin::絕對,
     [](SceneObject& o, InOut& io) {
         // Absolute values replace the anchored position, so the run starts at {100, -300}
         // whatever the rest position is. In the relative row below they are added to it: 20 - 300
         // = -280.
         o.makeRect().anchoredPosition = {10, 20};
         io.begin_pos = {100, -300, 0};
     },
     anchoredOf, std::vector<float>{100, -300}, std::vector<float>{10, 20},
     std::vector<float>{100, -300}},
    {"position, UI relative", Kind::位移, Begin::相對,
     [](SceneObject& o, InOut& io) {
         o.makeRect().anchoredPosition = {10, 20};
         io.begin_pos = {0, -300, 0};
     },
     anchoredOf, std::vector<float>{10, -280}, std::vector<float>{10, 20},
     std::vector<float>{10, -280}},
    {"rotation, absolute", Kind::旋轉, Begin::絕對,
     [](SceneObject& o, InOut& io) {
         o.setLocalEulerAngles({0, 0, 30});
         io.begin_rot = {0, 0, 90};
     },
     [](SceneObject& o) -> Value { return v(o.eulerAngles()); }, v(Vec3{0, 0, 90}),
     v(Vec3{0, 0, 30}), v(Vec3{0, 0, 90})},
    {"rotation, relative", Kind::旋轉, Begin::相對,
     [](SceneObject& o, InOut& io) {
         // 30 - 60 = -30, read back as 330.
         o.setLocalEulerAngles({0, 0, 30});
         io.begin_rot = {0, 0, -60};
     },
     [](SceneObject& o) -> Value { return v(o.eulerAngles()); }, v(Vec3{0, 0, 330}),
     v(Vec3{0, 0, 30}), v(Vec3{0, 0, 330})},
    // The rest volume is the begin volume plus the captured one.
    {"volume", Kind::音量, Begin::相對,
     [](SceneObject& o, InOut& io) {
         // The player's 0.5 is captured and comes on top of the begin volume: the run rises from
         // 0.2 to 0.2 + 0.5 = 0.7, not to 0.5.
         auto& source = o.addComponent<platform::AudioSource>();
         source.setVolume(0.5f);
         io.begin_vol = 0.2f;
     },
     [](SceneObject& o) -> Value {
         return std::vector<float>{o.getComponent<platform::AudioSource>()->volume()};
     },
     std::vector<float>{0.2f}, std::vector<float>{0.7f}, std::vector<float>{0.2f}},
};

TEST_F(InOutTest, EachKindAppearsFromItsBeginValueAndGoesBackToIt) {
    // UI objects hang under a rect placed away from the world origin, as a canvas is.
    SceneObject& canvas = world.createObject("Canvas");
    canvas.makeRect().sizeDelta = {1920, 1080};
    // Away from the origin, world and anchored positions differ by this amount, so a run that
    // mixed the two up would miss the UI rows' values by hundreds of units.
    canvas.setPosition({960, 540, 0});
    for (const KindCase& c : kKindCases) {
        SCOPED_TRACE(c.name);
        SceneObject& o = inactive("Box", &canvas);
        auto& io = o.addComponent<InOut>();
        io.TheAnime = c.kind;
        io.TheBegin = c.begin;
        // Slow to fast: each tween barely moves in its first frame.
        io.TheEase = Curve::由慢到快;
        io.time = 0.5f;
        io.Die = false;
        // Called last before activation, so that a row can override the common settings and the
        // rest pose is complete when the component captures it.
        c.build(o, io);
        o.setActive(true);

        frames(1);
        expectValue(c.read(o), c.shownFirst, "at the start of the appear run");
        // Covers the 0.5 s run, the 0.01 s before its tween starts and some room.
        step(0.6);
        expectValue(c.read(o), c.rest, "after the appear run");
        io.Back();
        step(0.6);
        expectValue(c.read(o), c.afterBack, "after the back run");
        // With Die off and NoMove left at its default, a finished back run leaves the object
        // active at its begin values.
        EXPECT_TRUE(o.activeSelf());
        world.destroy(o);
        frames(1);
    }
}

// The ease table ---------------------------------------------------------------------------

struct EaseCase {
    const char* name;
    Kind kind;
    Curve ease;
    // Switching this off changes the appear run's curve and leaves the back run's alone. Slow to
    // fast gives InCirc then OutCirc when it is on, and OutCirc both times when it is off. In a
    // Floater it is the second half that changes.
    bool sameOut;
    /// None: the default curve of the tween's kind.
    std::optional<Ease> appear, back;
};

const std::vector<EaseCase> kEaseCases = {
    {"none, scale", Kind::縮放, Curve::無, true, std::nullopt, std::nullopt},
    {"none, text", Kind::文字, Curve::無, true, Ease::Linear, Ease::Linear},
    {"slow to fast", Kind::縮放, Curve::由慢到快, true, Ease::InCirc, Ease::OutCirc},
    {"slow to fast, own curve", Kind::縮放, Curve::由慢到快, false, Ease::OutCirc, Ease::OutCirc},
    {"fast to slow", Kind::縮放, Curve::由快到慢, true, Ease::OutCirc, Ease::InCirc},
    {"slow bounce", Kind::縮放, Curve::由慢跳到快跳, true, Ease::InBounce, Ease::OutBounce},
    {"fast bounce, own curve", Kind::縮放, Curve::由快跳到慢跳, false, Ease::InBounce,
     Ease::InBounce},
    {"slow shake", Kind::縮放, Curve::由慢震到快震, true, Ease::InElastic, Ease::OutElastic},
    {"fast shake", Kind::縮放, Curve::由快震到慢震, true, Ease::OutElastic, Ease::InElastic},
    {"jumping about", Kind::縮放, Curve::亂跳, true, Ease::InOutBounce, Ease::InOutBounce},
    // The volume tween of a back run takes the appear tween's curve.
    {"volume, slow to fast", Kind::音量, Curve::由慢到快, true, Ease::InCirc, Ease::InCirc},
};

TEST_F(InOutTest, EaseTableGivesEachTweenItsCurve) {
    for (const EaseCase& c : kEaseCases) {
        SCOPED_TRACE(c.name);
        InOut& io = scaleObject();
        SceneObject& o = io.object();
        io.TheAnime = c.kind;
        io.TheEase = c.ease;
        io.SameOut = c.sameOut;
        io.time = 1;
        // Scaling from 0 to 1 makes x itself the progress of the tween.
        io.begin_sca = {};
        const platform::UiText* label = c.kind == Kind::文字 ? &text(o, kLongText) : nullptr;
        platform::AudioSource* source = nullptr;
        if (c.kind == Kind::音量) {
            source = &o.addComponent<platform::AudioSource>();
            source->setVolume(0.5f);
        }
        // Progress of the tween, 0 at the begin value and 1 at the rest value.
        const auto progress = [&] {
            if (label) {
                // The share of the 600 characters shown so far. One character is 1/600, so the
                // tolerance for text is two characters, about 0.0033.
                return static_cast<float>(label->text.size()) / kLongText.size();
            }
            // The volume row leaves `begin_vol` at its default, and the division by the captured
            // 0.5 takes the begin volume as 0.
            return source ? source->volume() / 0.5f : o.localScale().x;
        };
        // Appear tweens start 0.01 s into the run; the volume tween at once, but the player
        // shows it a frame late.
        const double appearStart = source ? kDt : 0.01;
        const double backStart = source ? kDt : 0;
        const double tolerance = label ? 2.0 / kLongText.size() : 1e-3;
        const auto expected = [](std::optional<Ease> e, double t, bool text) {
            // Text tweens and the others have different default curves, so a row without a curve
            // must know which kind it is. The callers pass the `label` pointer, which turns into
            // true for the text rows.
            return platform::evaluate(
                e.value_or(text ? platform::kDefaultTextEase : platform::kDefaultEase),
                static_cast<float>(t));
        };
        o.setActive(true);

        // 25 frames less 0.01 s put the appear tween at 0.407 of its 1 s; for the volume, less one
        // frame, at 0.4. The back check uses 24 frames because its tween starts at once.
        frames(25);
        EXPECT_NEAR(progress(), expected(c.appear, 25 * kDt - appearStart, label), tolerance)
            << "appear";
        // Brings the total to about 1.6 s, past the end of the appear run, so that Back() starts
        // its run immediately instead of waiting.
        step(1.2);
        io.Back();
        frames(24);
        EXPECT_NEAR(1 - progress(), expected(c.back, 24 * kDt - backStart, label), tolerance)
            << "back";
        world.destroy(o);
        frames(1);
    }
}

// Timing -----------------------------------------------------------------------------------

TEST_F(InOutTest, TimingOfAnAppearRunAndItsAutomaticBackRun) {
    // Durations drawn for the appear and the back run (the Floater's cycle draws between them);
    // the back run's must outlast the base time to tell the clean-up's due time from its end.
    const auto draws = [](platform::Random& r) {
        const float appear = 1 + r.range(-0.5f, 0.5f);
        // The Floater has no random time but still draws, over an empty range. Leaving this call
        // out would put the twin one draw behind and give the wrong length for the back run.
        r.range(0.0f, 0.0f);
        const float back = 1 + r.range(-0.5f, 0.5f);
        return std::pair{appear, back};
    };
    const std::uint32_t seed =
        seedWhere([&](platform::Random& r) { return draws(r).second > 1.2f; });
    random.reseed(seed);
    platform::Random twin(seed);
    const auto [d1, d2] = draws(twin);

    SceneObject& o = inactive("Box");
    auto& io = o.addComponent<InOut>();
    io.TheAnime = Kind::文字;
    io.time = 1;
    io.The_rand_time = 0.5f;
    io.autoback_time = 2.5f;
    io.Die = false;
    // Lets the back run end in deactivation, the event that marks the clean-up.
    io.NoMove = false;
    io.theSe = platform::AudioClip("Se/Pop");
    const auto& label = text(o, kLongText);
    auto& source = player(o);
    auto& floater = o.addComponent<Floater>();
    floater.TheAnime = Floater::Type::縮放;
    floater.TheBegin = Floater::Type3::相對;
    floater.end_sca = {1, 1, 0};
    // A slow swing that grows from a scale of 1: x stays exactly 1 until the Floater is started
    // and exceeds it in that very frame.
    floater.time = 10;
    const auto shown = [&] { return static_cast<double>(label.text.size()); };

    o.setActive(true);
    EXPECT_EQ(source.clip().path(), "Se/Pop") << "the sound starts with the run";
    EXPECT_TRUE(source.isPlaying());

    // The appear tween starts 0.01 s into the run and lasts d1.
    frames(12);
    // Text without a chosen curve appears at an even pace, so the count is the elapsed 0.19 s over
    // the drawn length, times 600. The tolerance allows for rounding to whole characters.
    EXPECT_NEAR(shown(), 600 * (12 * kDt - 0.01) / d1, 1.5);

    // The Floater is started as the appear run ends.
    const int floaterFrame = frameAt(d1);
    // Goes from frame 12 to the frame before the Floater is due, so that the single frame after it
    // isolates the start.
    frames(floaterFrame - 1 - 12);
    EXPECT_FLOAT_EQ(o.localScale().x, 1);
    frames(1);
    EXPECT_GT(o.localScale().x, 1);

    // The back run is requested 2.5 s after the appear run started.
    frames(149 - floaterFrame);
    EXPECT_EQ(shown(), 600);
    frames(1);
    EXPECT_LT(shown(), 600);
    // The clip has been playing since activation, so a time near 0 can only come from a fresh
    // start.
    EXPECT_LT(source.time(), 0.05) << "the back run plays the sound again";

    // Its tween lasts d2; its clean-up comes at the base time of 1 s, before the tween ends.
    frames(18);
    const double elapsed = 19 * kDt;
    EXPECT_GE(shown(), 600 * (1 - elapsed / d2) - 1.5);
    EXPECT_LE(shown(), 600 * (1 - (elapsed - kDt) / d2) + 1.5);
    // Leads to frame 209. The clean-up is due at 2.5 s + 1 s = 3.5 s, frame 210.
    frames(209 - 168);
    EXPECT_TRUE(o.activeSelf());
    frames(1);
    EXPECT_FALSE(o.activeSelf());
    EXPECT_GT(shown(), 0) << "deactivated before its tween has ended";
}

struct DeferralCase {
    const char* name;
    float time, randTime;
};

TEST_F(InOutTest, BackDuringARunWaitsUntilAHundredthAfterItEnds) {
    for (const DeferralCase& c :
         {DeferralCase{"fixed", 0.5f, 0}, DeferralCase{"drawn", 0.5f, 0.4f}}) {
        SCOPED_TRACE(c.name);
        // A run of more than 0.3 s is certain to be under way when Back() is called at 0.05 s. It
        // also lies above the 0.1 s floor, so `d` needs no limit, while the second draw does.
        const std::uint32_t seed = seedWhere(
            [&](platform::Random& r) { return c.time + r.range(-c.randTime, c.randTime) > 0.3f; });
        random.reseed(seed);
        platform::Random twin(seed);
        const float d = c.time + twin.range(-c.randTime, c.randTime);
        const float dBack = std::max(0.1f, c.time + twin.range(-c.randTime, c.randTime));

        InOut& io = scaleObject();
        io.time = c.time;
        io.The_rand_time = c.randTime;
        io.object().setActive(true);
        frames(3);
        io.Back();

        // For the fixed row 0.5 + 0.01 s is 30.6 frames, so the back run starts in frame 31.
        const int backFrame = frameAt(d + 0.01);
        float last = scaleOf(io);
        // Starts at 4 because three frames were spent before Back(). Had the back run begun early,
        // the scale would fall and break the comparison with the last frame.
        for (int k = 4; k < backFrame; ++k) {
            frames(1);
            EXPECT_GE(scaleOf(io), last) << "still appearing at frame " << k;
            last = scaleOf(io);
        }
        // In the fixed row the tween is 0.49 s into its 0.5 s at this point, hence a bound just
        // under 1 and not equality.
        EXPECT_GT(last, 0.995f) << "the appear run has ended";
        frames(1);
        EXPECT_NEAR(scaleOf(io), 1 - platform::evaluate(platform::kDefaultEase, kDt / dBack), 1e-3)
            << "the back run starts at frame " << backFrame;
        world.destroy(io.object());
        frames(1);
    }
}

// Delays -----------------------------------------------------------------------------------

TEST_F(InOutTest, DelayShowsTheBeginValuesAndIsSpentByTheFirstRunWhenOnce) {
    for (const bool once : {true, false}) {
        SCOPED_TRACE(once ? "once" : "every run");
        InOut& io = scaleObject();
        io.delay_time = 0.5f;
        // With this on, the first run uses the delay up and sets `delay_time` to 0; with it off,
        // the delay applies to each run.
        io.delay_Oncetime = once;
        io.object().setActive(true);
        EXPECT_EQ(scaleOf(io), 0) << "begin values are shown at once";
        frames(29);
        EXPECT_EQ(scaleOf(io), 0);
        // Frame 30, the end of the 0.5 s delay. The scale has just left 0, and the upper bound
        // shows that the run did not begin during the wait.
        frames(1);
        EXPECT_GT(scaleOf(io), 0) << "the run starts after the delay";
        EXPECT_LT(scaleOf(io), 0.1f);
        // Frame 59, one before the run is over: the delay is cleared when the run ends, not when
        // the wait does.
        frames(29);
        EXPECT_FLOAT_EQ(io.delay_time, 0.5f);
        frames(1);  // 0.5 s of delay and 0.5 s of run
        EXPECT_FLOAT_EQ(io.delay_time, once ? 0 : 0.5f);
        // Room for the tween, which starts 0.01 s after its run and so is not finished at frame
        // 60.
        frames(6);
        EXPECT_FLOAT_EQ(scaleOf(io), 1);

        io.Back();
        if (!once) {
            frames(29);
            EXPECT_FLOAT_EQ(scaleOf(io), 1) << "a back run waits out the delay too";
        }
        // The first frame of the movement. With the delay spent that is the frame after Back();
        // otherwise it is the thirtieth.
        frames(1);
        EXPECT_LT(scaleOf(io), 0.99f);
        world.destroy(io.object());
        frames(1);
    }
}

TEST_F(InOutTest, SuperDelayKeepsTheRestPoseBeforeTheFirstRunOnly) {
    for (const float delay : {0.0f, 0.5f}) {
        SCOPED_TRACE(delay);
        InOut& io = scaleObject();
        io.Super_delay_time = 1;
        io.delay_time = delay;
        io.object().setActive(true);
        // Cleared as the wait begins, which is why the second activation below starts without it.
        EXPECT_EQ(io.Super_delay_time, 0);
        frames(59);
        // This is the difference from `delay_time`, which shows the begin values during its wait.
        EXPECT_EQ(scaleOf(io), 1) << "the rest pose stays during the wait";
        frames(1);
        EXPECT_LT(scaleOf(io), 0.1f) << "then the run starts, from the begin values";
        if (delay > 0) {
            // Frame 89. The two waits come one after the other, so the scale leaves 0 at 1 s + 0.5
            // s, frame 90.
            frames(29);
            EXPECT_EQ(scaleOf(io), 0) << "and waits out its own delay";
            frames(1);
            EXPECT_GT(scaleOf(io), 0);
        }
        step(1.2);
        ASSERT_FLOAT_EQ(scaleOf(io), 1);

        io.object().setActive(false);
        io.object().setActive(true);
        frames(1);
        // A value near 0 one frame after activation shows that a run has begun; during a wait the
        // scale would still be 1.
        EXPECT_LT(scaleOf(io), 0.1f) << "a second activation does not wait";
        world.destroy(io.object());
        frames(1);
    }
}

/// Times (from the start) at which `source` started its clip afresh.
class PlayLog {
public:
    explicit PlayLog(const platform::AudioSource& source) : source_(source) {}
    // Call once per frame: a start is seen as a change since the last sample, so two starts
    // between samples would count as one.
    void sample(double now) {
        const bool playing = source_.isPlaying();
        const float t = source_.time();
        // A clip restarted while still playing never reports a pause; its time falling back is the
        // only sign.
        if (playing && (!wasPlaying_ || t < lastTime_)) {
            starts.push_back(now);
        }
        wasPlaying_ = playing;
        lastTime_ = t;
    }
    std::vector<double> starts;

private:
    const platform::AudioSource& source_;
    bool wasPlaying_ = false;
    float lastTime_ = 0;
};

TEST_F(InOutTest, AutoBackIsRequestedAfterTheSilentRunAndAfterTheDelayedRun) {
    InOut& io = scaleObject();
    io.time = 0.2f;
    // A delayed run is a silent run at 0 s that shows the begin values, followed by the real one
    // at 0.5 s. Both ask for a back run 1 s later, so back runs come at 1.0 s and 1.5 s.
    io.delay_time = 0.5f;
    io.autoback_time = 1;
    io.theSe = platform::AudioClip("Se/Pop");
    PlayLog plays(player(io.object()));
    io.object().setActive(true);
    // Sampled before the first frame, so that a sound made by the silent run would be logged as a
    // start at 0.
    plays.sample(0);
    for (int k = 1; k <= 120; ++k) {
        frames(1);
        plays.sample(k * kDt);
    }
    // The silent run at 0 plays nothing; the real run at 0.5, then a back run 1 s after each.
    ASSERT_EQ(plays.starts.size(), 3u);
    EXPECT_NEAR(plays.starts[0], 0.5, 1e-6);
    EXPECT_NEAR(plays.starts[1], 1.0, 1e-6);
    EXPECT_NEAR(plays.starts[2], 1.5, 1e-6);
    EXPECT_EQ(scaleOf(io), 0);
}

TEST_F(InOutTest, NowBackDropsTheDelayForGood) {
    InOut& io = scaleObject();
    io.delay_time = 0.5f;
    // With this off the delay would outlive the runs, so the 0 found at the end can only come from
    // NowBack().
    io.delay_Oncetime = false;
    io.object().setActive(true);
    // Past the 0.5 s delay and the 0.5 s appear run, so that no run is left for the back run to
    // wait for.
    step(1.2);
    io.NowBack();
    frames(1);
    EXPECT_LT(scaleOf(io), 0.99f) << "no wait";
    EXPECT_EQ(io.delay_time, 0);
}

// The end of a back run --------------------------------------------------------------------

enum class Fate { Active, Inactive, Destroyed };

// One ending: the object's name and flags, then what is expected to become of the object and of
// the holder above it.
struct EndCase {
    const char* name;
    const char* objectName;
    bool underHolder;
    bool die, noMove, startin;
    Fate box, holder;
};

TEST_F(InOutTest, EndOfABackRunDestroysOrDeactivatesByFlagsAndNameRule) {
    // An object named "child" passes its ending on to its parent: the holder is destroyed, taking
    // the object with it, or is deactivated while the object's own flag stays on. Without a parent
    // the name changes nothing. With Startin off, Die and NoMove have no effect.
    const std::vector<EndCase> cases = {
        {"die", "Box", true, true, true, true, Fate::Destroyed, Fate::Active},
        {"die, named child", "child", true, true, true, true, Fate::Destroyed, Fate::Destroyed},
        {"deactivate", "Box", true, false, false, true, Fate::Inactive, Fate::Active},
        {"deactivate, named child", "child", true, false, false, true, Fate::Active,
         Fate::Inactive},
        {"stay", "Box", true, false, true, true, Fate::Active, Fate::Active},
        {"not started on enable", "Box", true, true, false, false, Fate::Active, Fate::Active},
        {"named child without a parent", "child", false, true, true, true, Fate::Destroyed,
         Fate::Active},
    };
    const auto fate = [](const platform::Ref<SceneObject>& o) {
        // A Ref tests false once its object is destroyed, so existence has to be checked before
        // the active flag is read.
        return !o ? Fate::Destroyed : o->activeSelf() ? Fate::Active : Fate::Inactive;
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& holder = world.createObject("Holder");
        InOut& io = scaleObject(c.objectName, c.underHolder ? &holder : nullptr);
        io.time = 0.3f;
        io.Die = c.die;
        io.NoMove = c.noMove;
        io.Startin = c.startin;
        const platform::Ref<SceneObject> box(&io.object()), holderRef(&holder);
        io.object().setActive(true);
        step(0.4);
        io.Back();
        // The base time of 0.3 s is 18 frames. The checks stand at 17 and 19, one frame on either
        // side.
        frames(17);
        EXPECT_EQ(fate(box), Fate::Active) << "nothing ends before the base time";
        EXPECT_EQ(fate(holderRef), Fate::Active);
        frames(2);
        EXPECT_EQ(fate(box), c.box);
        EXPECT_EQ(fate(holderRef), c.holder);
        if (box && c.box == Fate::Active) {
            EXPECT_FLOAT_EQ(box->localScale().x, 0) << "it shows the end of its back run";
        }
        // The Refs show which of the two survived; the object goes first, then its holder.
        for (const auto& o : {box, holderRef}) {
            if (o) {
                world.destroy(*o);
            }
        }
        frames(1);
    }
}

TEST_F(InOutTest, DelayedBackRunOfADyingObjectPlaysBeforeTheObjectGoes) {
    InOut& io = scaleObject();
    io.time = 0.3f;
    io.Die = true;
    io.delay_time = 0.5f;
    // Keeps the delay for the back run as well, which is the case under test.
    io.delay_Oncetime = false;
    const platform::Ref<SceneObject> box(&io.object());
    io.object().setActive(true);
    step(1.0);
    io.Back();
    // Leads to 1.7 s. Back() was called at 1.0 s, so its run starts at 1.5 s and is due to end at
    // 1.8 s. A clean-up counted from the call would have removed the object at 1.3 s.
    step(0.7);
    ASSERT_TRUE(box) << "still there while its back run plays";
    EXPECT_LT(box->localScale().x, 0.9f);
    step(0.15);
    EXPECT_FALSE(box) << "gone at the base time after the back run started";
}

TEST_F(InOutTest, BackinMakesTheFirstRunABackRunThenDeactivates) {
    for (const char* name : {"Box", "child"}) {
        SCOPED_TRACE(name);
        SceneObject& holder = world.createObject("Holder");
        InOut& io = scaleObject(name, &holder);
        io.time = 0.3f;
        io.delay_time = 0.2f;
        io.Backin = true;
        SceneObject& o = io.object();
        // What the closing run switches off: the parent for an object named "child", else the
        // object itself.
        SceneObject& closed = std::string(name) == "child" ? holder : o;
        o.setActive(true);
        // One frame before the 0.2 s delay is over at frame 12.
        frames(11);
        EXPECT_EQ(scaleOf(io), 1) << "the rest pose waits out the delay";
        // Frame 27, which is 0.25 s into a back run of 0.3 s. The next three frames reach 0.2 +
        // 0.3 = 0.5 s, where it closes.
        frames(16);
        EXPECT_LT(scaleOf(io), 0.5f) << "then leaves";
        EXPECT_TRUE(closed.activeSelf());
        frames(3);  // delay and base time
        EXPECT_FALSE(closed.activeSelf());
        // When the holder was closed, the object's own flag must be untouched; otherwise it would
        // stay hidden after the holder is switched on again.
        EXPECT_TRUE(o.activeSelf() || &closed == &o);
        EXPECT_FALSE(io.Backin);

        closed.setActive(true);
        EXPECT_EQ(scaleOf(io), 0) << "later runs are appear runs";
        // Long enough for a run of 0.3 s but not for a delay of 0.2 s on top, so the delay must
        // have been spent.
        step(0.4);
        EXPECT_FLOAT_EQ(scaleOf(io), 1);
        EXPECT_TRUE(o.activeInHierarchy());
        world.destroy(holder);
        frames(1);
    }
}

TEST_F(InOutTest, BackinStartedOnEnableWithoutDelayStaysUntilTheNextRun) {
    InOut& io = scaleObject();
    io.time = 0.3f;
    // No delay is set here, and then the back run started by activation shrinks the object but
    // neither closes it nor clears this flag.
    io.Backin = true;
    SceneObject& o = io.object();
    o.setActive(true);
    step(1);
    EXPECT_EQ(scaleOf(io), 0);
    EXPECT_TRUE(o.activeSelf());
    EXPECT_TRUE(io.Backin);

    io.Run_Anime();
    // Just past the 0.3 s base time, when the second run closes the object and clears the flag.
    step(0.35);
    EXPECT_FALSE(o.activeSelf()) << "a run through Run_Anime closes it";
    EXPECT_FALSE(io.Backin);
}

// Durations --------------------------------------------------------------------------------

struct DurationCase {
    const char* name;
    float time, randTime;
    // Accepts a seed whose draws suit the row. It may use up draws freely, since the seed is
    // applied afresh afterwards.
    std::function<bool(platform::Random&)> seedWanted;
};

TEST_F(InOutTest, EachRunDrawsItsDurationNeverBelowATenthOfASecond) {
    const std::vector<DurationCase> cases = {
        {"short", 0.05f, 0, [](platform::Random&) { return true; }},
        {"drawn short", 0.3f, 0.5f,
         [](platform::Random& r) { return r.range(-0.5f, 0.5f) < -0.3f; }},
        // A fresh offset for every run: this appear run and back run differ in length.
        {"drawn", 1, 0.5f,
         [](platform::Random& r) {
             // The first draw is kept in a variable so that the two offsets are taken in order and
             // can be compared. A gap above 0.2 s is 12 frames, far more than the one frame of
             // tolerance.
             const float a = r.range(-0.5f, 0.5f);
             return std::abs(a - r.range(-0.5f, 0.5f)) > 0.2f;
         }},
    };
    for (const DurationCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t seed = seedWhere(c.seedWanted);
        random.reseed(seed);
        // The appear run draws first and the back run second; the two lines below must keep that
        // order.
        platform::Random twin(seed);
        const float appear = std::max(0.1f, c.time + twin.range(-c.randTime, c.randTime));
        const float back = std::max(0.1f, c.time + twin.range(-c.randTime, c.randTime));

        SceneObject& o = inactive("Box");
        auto& io = o.addComponent<InOut>();
        io.time = c.time;
        io.The_rand_time = c.randTime;
        io.Die = false;
        const auto& label = text(o, kLongText);
        o.setActive(true);
        int k = 0;
        // Counts frames until the last character appears. The limit ends the loop if it never
        // does, and the count then fails the check.
        while (label.text != kLongText && k < 200) {
            frames(1);
            ++k;
        }
        // The extra 0.01 s is the late start of the appear tween. At the 0.1 s floor that makes
        // frame 7 for appearing and frame 6 for going back.
        EXPECT_NEAR(k, frameAt(appear + 0.01), 1) << "appear run of " << appear << " s";
        io.Back();
        k = 0;
        while (!label.text.empty() && k < 200) {
            frames(1);
            ++k;
        }
        EXPECT_NEAR(k, frameAt(back), 1) << "back run of " << back << " s";
        world.destroy(o);
        frames(1);
    }
}

// Relative offsets -------------------------------------------------------------------------

TEST_F(InOutTest, AppearRunAfterABackRunAddsTheOffsetAgainOnlyForStartedObjects) {
    // Back() marks the offset as in place; a run through Run_Anime clears that mark for objects
    // started on enable, so their next appear run adds the offset to where the back run left.
    for (const bool startin : {false, true}) {
        SCOPED_TRACE(startin ? "started on enable" : "not started on enable");
        InOut& io = scaleObject();
        io.TheBegin = Begin::相對;
        // Begin values are the rest scale plus 1, so the scale shows how many times the offset has
        // been added: 1 for none, 2 for once, 3 for twice.
        io.begin_sca = {1, 1, 1};
        io.time = 0.3f;
        io.Startin = startin;
        // Slow to fast: the appear tween barely moves in its first frame.
        io.TheEase = Curve::由慢到快;
        io.object().setActive(true);
        step(0.4);
        EXPECT_FLOAT_EQ(scaleOf(io), 1);
        io.Back();
        step(0.4);
        EXPECT_FLOAT_EQ(scaleOf(io), 2);
        EXPECT_TRUE(io.object().activeSelf()) << "parked at its begin values";

        io.Run_Anime();
        frames(1);
        // The back run left the scale at 2. A started object adds its offset to that and begins at
        // 3; the other begins where it stands.
        EXPECT_NEAR(scaleOf(io), startin ? 3 : 2, 1e-3) << "where the appear run starts";
        step(0.4);
        // Both end at the captured rest scale, however far away the run began.
        EXPECT_FLOAT_EQ(scaleOf(io), 1);
        world.destroy(io.object());
        frames(1);
    }
}

TEST_F(InOutTest, ActivationRestoresTheRestPoseBeforeItsAppearRun) {
    InOut& io = scaleObject();
    io.TheBegin = Begin::相對;
    io.begin_sca = {1, 1, 1};
    io.time = 0.3f;
    // Deactivates the object after its back run, so that it is switched on again with its begin
    // values still in place.
    io.NoMove = false;
    io.TheEase = Curve::由慢到快;
    SceneObject& o = io.object();
    o.setActive(true);
    step(0.4);
    io.Back();
    step(0.4);
    ASSERT_FALSE(o.activeSelf()) << "deactivated at the end of its back run";
    ASSERT_FLOAT_EQ(scaleOf(io), 2);

    o.setActive(true);
    frames(1);
    // Activation first puts the scale back to 1 and then adds the offset. Without the first step
    // the run would begin at 3.
    EXPECT_NEAR(scaleOf(io), 2, 1e-3) << "the offset is added to the rest pose, not to 2";
    step(0.4);
    EXPECT_FLOAT_EQ(scaleOf(io), 1);
}

TEST_F(InOutTest, TextNotStartedOnEnableRecapturesItsTextAtEachRun) {
    SceneObject& o = inactive("Say");
    auto& io = o.addComponent<InOut>();
    // Nothing runs on activation, which leaves time to change the text before the first run.
    io.Startin = false;
    io.time = 0.2f;
    auto& label = text(o, "你好");
    o.setActive(true);
    label.text = "再見";
    io.Run_Anime();
    // Cleared within the call itself, before a frame has passed, so the full text does not flash
    // up.
    EXPECT_EQ(label.text, "");
    step(0.3);
    // A text captured on activation would have been typed as the old one.
    EXPECT_EQ(label.text, "再見") << "types the text it holds now";
}

TEST_F(InOutTest, RelativeOffsetOfADelayedRunIsNotAppliedOnTheNextActivation) {
    InOut& io = scaleObject();
    io.TheBegin = Begin::相對;
    io.begin_sca = {1, 1, 1};
    io.time = 0.3f;
    io.delay_time = 0.3f;
    SceneObject& o = io.object();
    o.setActive(true);
    // The offset is visible straight away, during the delay: 1 + 1 = 2.
    EXPECT_EQ(scaleOf(io), 2);
    step(1);
    ASSERT_FLOAT_EQ(scaleOf(io), 1);
    // The first run has used the delay up, so the second activation starts a run without one.
    ASSERT_EQ(io.delay_time, 0);

    o.setActive(false);
    o.setActive(true);
    for (int k = 0; k < 30; ++k) {
        frames(1);
        // Checked in each frame, because an offset applied again would show as a jump to 2 that is
        // gone once the run has ended.
        EXPECT_FLOAT_EQ(scaleOf(io), 1) << "frame " << k;
    }
}

// Volume and sound -------------------------------------------------------------------------

TEST_F(InOutTest, VolumeKindOwnsItsPlayersVolume) {
    SceneObject& started = inactive("Started");
    auto& a = started.addComponent<InOut>();
    a.TheAnime = Kind::音量;
    a.begin_vol = 0.3f;
    auto& startedSource = started.addComponent<platform::AudioSource>();
    started.setActive(true);
    EXPECT_FLOAT_EQ(startedSource.volume(), 0.3f) << "the begin volume is set on enable";

    SceneObject& idle = inactive("Idle");
    auto& io = idle.addComponent<InOut>();
    io.TheAnime = Kind::音量;
    io.Startin = false;
    io.begin_vol = 0.1f;
    io.time = 0.3f;
    auto& source = idle.addComponent<platform::AudioSource>();
    // Set before activation, so this is the volume that gets captured. The 0.5 written later is
    // replaced within a frame and plays no part in the result.
    source.setVolume(0.8f);
    idle.setActive(true);
    frames(1);
    EXPECT_EQ(source.volume(), 0) << "silent before its first run";
    source.setVolume(0.5f);
    frames(1);
    EXPECT_EQ(source.volume(), 0) << "other changes are overwritten";

    io.Run_Anime();
    step(0.4);
    // 0.1 + 0.8 = 0.9; had the later 0.5 been captured, it would be 0.6.
    EXPECT_FLOAT_EQ(source.volume(), 0.9f) << "begin volume plus the captured one";
}

struct SoundCase {
    const char* name;
    bool own, ownHasClip, parent, clipSet;
    /// Who plays the run's sound: 'o' own, 'p' parent, '-' nobody.
    char plays;
};

// A player without a clip is passed over in favour of the parent's, so whether a clip is set
// decides which source sounds.
TEST_F(InOutTest, RunSoundPlaysOnAPlayerHoldingAClipElseOnTheParents) {
    const std::vector<SoundCase> cases = {
        {"own player with a clip", true, true, true, true, 'o'},
        {"own player without a clip", true, false, true, true, 'p'},
        {"parent's player only", false, false, true, true, 'p'},
        {"no player", false, false, false, true, '-'},
        {"no sound set", true, true, true, false, '-'},
    };
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& holder = inactive("Holder");
        platform::AudioSource* parentSource = c.parent ? &player(holder) : nullptr;
        holder.setActive(true);
        InOut& io = scaleObject("Box", &holder);
        // Keeps activation from starting a run, so the sound checked below comes from Back()
        // alone.
        io.Startin = false;
        if (c.clipSet) {
            io.theSe = platform::AudioClip("Se/Pop");
        }
        platform::AudioSource* own =
            c.own ? &player(io.object(), c.ownHasClip ? "Se/Idle" : nullptr) : nullptr;
        io.object().setActive(true);
        io.Back();
        const auto playsPop = [](const platform::AudioSource* s) {
            return s && s->isPlaying() && s->clip().path() == "Se/Pop";
        };
        // Checked without stepping a frame: the sound starts inside the call.
        EXPECT_EQ(playsPop(own), c.plays == 'o');
        EXPECT_EQ(playsPop(parentSource), c.plays == 'p');
        if (own && c.plays != 'o') {
            // A player that was passed over must keep the clip it had, or stay without one.
            EXPECT_EQ(own->clip().path(), c.ownHasClip ? "Se/Idle" : "");
        }
        world.destroy(holder);
        frames(1);
    }
}

// The end slide ----------------------------------------------------------------------------

TEST_F(InOutTest, StoryEndRealSlidesUpOnceAndIgnoresActivation) {
    // The object's name selects this behaviour; the fields are set as for any other scaling
    // object, and still no scaling happens.
    InOut& io = scaleObject("StoryEndReal");
    io.time = 2;
    SceneObject& o = io.object();
    // A position that the slide must discard: activation puts the object at x 0 and y -8000.
    o.setLocalPosition({5, 5, 0});
    o.setActive(true);
    EXPECT_EQ(o.localPosition(), (Vec3{0, -8000, 0}));
    EXPECT_EQ(scaleOf(io), 1) << "no appear run";
    // Half of the 2 s slide, so what remains is 8000 times one minus the default curve's value at
    // 0.5.
    step(1);
    EXPECT_NEAR(o.localPosition().y, -8000 * (1 - platform::evaluate(platform::kDefaultEase, 0.5f)),
                1e-2);
    step(1);
    EXPECT_EQ(o.localPosition().y, 0);

    o.setActive(false);
    o.setActive(true);
    // The count is taken right after activation, when a second slide would already have its tween.
    EXPECT_EQ(tweens.activeCount(), 0u) << "activation starts nothing";
    step(1);
    EXPECT_EQ(o.localPosition().y, 0);
}

// Scene data -------------------------------------------------------------------------------

TEST_F(InOutTest, SceneDataNamesEnumeratorsInChinese) {
    writeScene("Anim", R"({"objects": [
        {"name": "Box", "scale": [1, 1, 1], "components": [
            {"type": "InOut", "TheAnime": "縮放", "TheEase": "由快到慢", "TheBegin": "相對",
             "begin_sca": [1, 1, 1], "time": 0.5, "Die": false, "theSe": "Se/Pop"},
            {"type": "AudioSource", "clip": "Se/Idle", "playOnAwake": false}]}]})");
    ASSERT_TRUE(world.loadSceneNow("Anim"));
    SceneObject* box = world.find("Box");
    ASSERT_NE(box, nullptr);
    // The tween is 0.0067 s into its 0.5 s, t = 0.0133, where the out-circular curve has already
    // reached 0.163. The scale is therefore near 1.84, well away from the 2 it starts at.
    frames(1);
    // Relative offset in place; the appear tween leaves it fast (out-circular).
    EXPECT_NEAR(box->localScale().x,
                2 - platform::evaluate(Ease::OutCirc, static_cast<float>((kDt - 0.01) / 0.5)),
                1e-3);
    step(0.6);
    EXPECT_FLOAT_EQ(box->localScale().x, 1);

    const platform::ComponentType* type = registry.find("InOut");
    ASSERT_NE(type, nullptr);
    // These operations are looked up by their text names, so a method renamed in its registration
    // fails here even though the code still compiles.
    for (const char* op : {"CheckStart", "Run_Anime", "Back", "NowBack", "Anime", "BackEnd",
                           "BackInClose", "CallFloater"}) {
        EXPECT_NE(type->operation(op), nullptr) << op;
    }
}

}  // namespace
}  // namespace zhuxi::test
