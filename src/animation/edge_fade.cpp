/*
 * Sets the alpha of each child's graphics from the child's distance to the top and bottom of the
 * clip. The first update collects the graphics and their alphas once; later updates scale those
 * recorded alphas, so the fade never compounds. Children or graphics added after that first update
 * are not faded.
 */
#include "animation/edge_fade.h"

#include <algorithm>

#include "platform/core/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/scroll_view.h"

namespace zhuxi {
namespace {

void graphicsOf(platform::SceneObject& o, std::vector<platform::Ref<platform::UiGraphic>>& out) {
    if (auto* image = o.getComponent<platform::UiImage>()) {
        out.emplace_back(image);
    }
    if (auto* text = o.getComponent<platform::UiText>()) {
        out.emplace_back(text);
    }
    for (std::size_t c = 0; c < o.childCount(); ++c) {
        graphicsOf(*o.child(c), out);
    }
}

template <class T>
T* inAncestors(const platform::SceneObject& o) {
    // The search starts at the parent, so a component on the object itself does not count.
    for (const platform::SceneObject* p = o.parent(); p; p = p->parent()) {
        if (auto* found = p->getComponent<T>()) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

void EdgeFade::collect() {
    collected_ = true;
    for (std::size_t c = 0; c < object().childCount(); ++c) {
        Faded f;
        f.child = object().child(c);
        graphicsOf(*object().child(c), f.graphics);
        for (const auto& g : f.graphics) {
            // Kept parallel to graphics: update pairs the two lists by index.
            f.alphas.push_back(g->color.a);
        }
        children_.push_back(std::move(f));
    }
}

void EdgeFade::update() {
    if (!collected_) {
        collect();
    }
    const auto* mask = inAncestors<platform::RectMask>(object());
    const auto* canvas = inAncestors<platform::Canvas>(object());
    // Written as !(band > 0) so that a NaN band is refused too; past this test the band is a
    // positive divisor.
    if (!mask || !canvas || !(band > 0)) {
        return;
    }
    const platform::FloatRect clip = mask->screenRect();
    const float bandPixels = band * canvas->scaleFactor();
    for (Faded& f : children_) {
        if (!f.child) {
            continue;
        }
        const platform::FloatRect r = platform::localRect(*f.child);
        const platform::Affine toScreen = f.child->localToWorld();
        const float bottom = toScreen.apply({r.x, r.y, 0}).y;
        const float top = toScreen.apply({r.x, r.y + r.h, 0}).y;
        // 1 once the child is a band inside both edges, 0 where it touches one.
        const float below = (clip.y + clip.h - top) / bandPixels;
        // With band 120 and a canvas scale of 0.5 the band is 60 pixels. A child whose top is 30
        // pixels under the clip's top gets 30 / 60 = 0.5, so a recorded alpha of 0.8 becomes 0.4.
        // Past an edge the distance is negative and clamps to 0.
        const float above = (bottom - clip.y) / bandPixels;
        const float shown = std::clamp(std::min(below, above), 0.0f, 1.0f);
        for (std::size_t g = 0; g < f.graphics.size(); ++g) {
            if (f.graphics[g]) {
                f.graphics[g]->color.a = f.alphas[g] * shown;
            }
        }
    }
}

}  // namespace zhuxi
