// Tap targets measured on the phones the game is made for: a 6-inch screen held landscape,
// 16:9 to 20:9. The 16:9 picture fills the screen's height and wider screens add bars at the
// sides, so a canvas unit is smallest on the 20:9 screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "content/content_world.h"
#include "platform/audio/audio_device.h"
#include "platform/content/content_loader.h"
#include "platform/core/component_registry.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/random/random.h"
#include "platform/render/animator.h"
#include "platform/store/progress_store.h"
#include "platform/tween/tween_runner.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"

namespace {

namespace fs = std::filesystem;
using platform::FloatRect;
using platform::SceneObject;

// A screen whose diagonal is fixed at six inches, so only the ratio of the two figures matters,
// not their scale.
struct Phone {
    const char* name;
    double wide, high;  // aspect ratio
    /// Millimetres of one canvas unit on a 6-inch screen of this shape.
    double mmPerUnit() const {
        // The diagonal is 152.4 mm and the height is its share high / hypot(wide, high). At 16:9
        // that is about 74.7 mm, or 0.069 mm a unit; at 20:9 it is about 62.5 mm, or 0.058 mm a
        // unit.
        const double heightMm = 6 * 25.4 * high / std::hypot(wide, high);
        return heightMm / 1080;
    }
};
constexpr Phone kPhones[] = {
    {"16:9", 16, 9}, {"18:9", 18, 9}, {"19.5:9", 19.5, 9}, {"20:9", 20, 9}};
// Picked by position, so the widest shape has to stay fourth in the table.
constexpr Phone kNarrowest = kPhones[3];

/// The object's rectangle in canvas units as laid out, before any animation scales it.
FloatRect layoutRect(const SceneObject& o) {
    // The recursion ends at the canvas, at a root or at an object without a rect, and each of
    // these counts as the full canvas.
    if (o.getComponent<platform::Canvas>() || !o.parent() || !o.rect()) {
        return {0, 0, 1920, 1080};
    }
    const FloatRect p = layoutRect(*o.parent());
    const platform::RectTransform& r = *o.rect();
    // Anchors take a share of the parent and sizeDelta adds to it: anchors 0 and 1 with a
    // sizeDelta of -100 in a 1920 parent give 1820, while equal anchors leave sizeDelta as the
    // whole size.
    const double w = (r.anchorMax.x - r.anchorMin.x) * p.w + r.sizeDelta.x;
    const double h = (r.anchorMax.y - r.anchorMin.y) * p.h + r.sizeDelta.y;
    // This is where the pivot lands. With anchors and pivot at 0.5, a 1920 parent and an offset of
    // 100, px is 1060, and a width of 200 then puts the left edge at 960.
    const double px = p.x + (r.anchorMin.x + (r.anchorMax.x - r.anchorMin.x) * r.pivot.x) * p.w +
                      r.anchoredPosition.x;
    const double py = p.y + (r.anchorMin.y + (r.anchorMax.y - r.anchorMin.y) * r.pivot.y) * p.h +
                      r.anchoredPosition.y;
    return {float(px - r.pivot.x * w), float(py - r.pivot.y * h), float(w), float(h)};
}

/// Space between two rectangles along the axis that separates them; negative when they overlap.
double gapBetween(const FloatRect& a, const FloatRect& b) {
    // Spans 0 to 10 and 14 to 20 give max(4, -20) = 4, whichever rectangle comes first.
    const double x = std::max(b.x - (a.x + a.w), a.x - (b.x + b.w));
    const double y = std::max(b.y - (a.y + a.h), a.y - (b.y + b.h));
    // Buttons side by side overlap in y, which makes y negative, so the larger value is the one
    // that separates them.
    return std::max(x, y);
}

std::string pathOf(const SceneObject& o) {
    return o.parent() ? pathOf(*o.parent()) + "/" + o.name() : o.name();
}

class TapTargets : public ContentWorld {};

struct Found {
    std::string path;
    FloatRect rect;
};

// Inactive objects are not skipped, so panels that start closed are measured as well.
void collectTargets(const SceneObject& o, std::vector<Found>& out) {
    if (o.getComponent<platform::Button>() || o.getComponent<platform::Slider>() ||
        o.getComponent<platform::TapHandler>()) {
        out.push_back({pathOf(o), layoutRect(o)});
    }
    for (std::size_t c = 0; c < o.childCount(); ++c) {
        collectTargets(*o.child(c), out);
    }
}

TEST_F(TapTargets, ChoiceButtonsAreNineMillimetresTallAndTwoApartAboveTheTalkBox) {
    SceneObject& canvas = world.createObject("Canvas");
    canvas.addComponent<platform::Canvas>();
    SceneObject* talk = world.instantiate("Prefabs/Talk", &canvas);
    ASSERT_TRUE(talk);
    SceneObject* choices = talk->child(3);
    // The loop below takes children 0 to 4 without checking them, so the count has to be settled
    // here.
    ASSERT_TRUE(choices && choices->childCount() == 5);
    std::vector<FloatRect> options;
    for (std::size_t c = 0; c < 5; ++c) {
        options.push_back(layoutRect(*choices->child(c)));
    }
    const FloatRect rim = layoutRect(*talk->child(1));
    for (const Phone& phone : kPhones) {
        SCOPED_TRACE(phone.name);
        const double mm = phone.mmPerUnit();
        for (std::size_t a = 0; a < options.size(); ++a) {
            SCOPED_TRACE("option " + std::to_string(a + 1));
            // Nine millimetres take about 130 units on the 16:9 phone and about 155 on the 20:9
            // one.
            EXPECT_GE(options[a].h * mm, 9.0);
            EXPECT_GE(options[a].w * mm, 9.0);
            // y grows upwards, so an option's lower edge must not be below the box's upper edge.
            EXPECT_GE(options[a].y, rim.y + rim.h) << "the question in the box stays in view";
            EXPECT_LE(options[a].y + options[a].h, 1080);
            EXPECT_GE(options[a].x, 0);
            EXPECT_LE(options[a].x + options[a].w, 1920);
            for (std::size_t b = a + 1; b < options.size(); ++b) {
                EXPECT_GE(gapBetween(options[a], options[b]) * mm, 2.0) << "and " << b + 1;
            }
        }
    }
    // Options read row by row from the top: each one is right of or below the one before.
    for (std::size_t c = 1; c < options.size(); ++c) {
        // The comparison is exact: options whose y differs by even a fraction count as separate
        // rows.
        const bool sameRow = options[c].y == options[c - 1].y;
        EXPECT_TRUE(sameRow ? options[c].x > options[c - 1].x : options[c].y < options[c - 1].y)
            << "option " << c + 1;
    }
}

TEST_F(TapTargets, EveryButtonAndSliderIsAtLeastSevenMillimetresEachWay) {
    const double mm = kNarrowest.mmPerUnit();
    // Failures are gathered as text so that one run lists every small target in every scene.
    std::string small;
    int measured = 0;
    for (const std::string& scene : content.sceneNames()) {
        ASSERT_TRUE(world.loadSceneNow(scene));
        world.step(1.0f / 60);
        std::vector<Found> found;
        for (const auto& root : world.roots()) {
            collectTargets(*root, found);
        }
        for (const Found& f : found) {
            ++measured;
            // At 20:9 seven millimetres are about 121 units.
            if (f.rect.w * mm < 7 || f.rect.h * mm < 7) {
                small += scene + " " + f.path + ": " + std::to_string(f.rect.w * mm) + " x " +
                         std::to_string(f.rect.h * mm) + " mm\n";
            }
        }
    }
    // Without this check, a search that found nothing would leave the list empty and pass.
    EXPECT_GT(measured, 100) << "the panels, the boxes and the games' targets are all found";
    EXPECT_EQ(small, "") << "tap targets under 7 mm on a 6-inch 20:9 phone";
}

}  // namespace
