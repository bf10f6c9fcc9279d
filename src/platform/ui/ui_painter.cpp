/*
 * Paints the canvases one after another, fitting each to the screen before its scale factor is
 * read. forEachGraphic walks the tree, and the mask callbacks keep the device's clip stack in step
 * with it: a clip pushed on entering a mask is popped once its subtree is drawn.
 */
#include "platform/ui/ui_painter.h"

#include <cmath>
#include <optional>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/scroll_view.h"

namespace platform {

void UiPainter::paint(World& world, UiPaint base) {
    for (Canvas* canvas : canvases_.of(world)) {
        canvas->fit(world.screenSize());
        // A copy per canvas, so one canvas's scale never reaches the next or the caller's base.
        UiPaint paint = base;
        paint.canvasScale = canvas->scaleFactor();
        RenderDevice& device = paint.device;
        const PictureMapping& m = paint.mapping;
        forEachGraphic(
            canvas->object(), [&paint](UiGraphic& g) { g.paintUi(paint); },
            [&](const RectMask& mask) {
                // Edges rounded to whole pixels, the way the quads inside fill them.
                const FloatRect r = mask.screenRect();
                // The corner with the larger screen y comes first because picture y runs the other
                // way, which keeps the height positive.
                const Vec2 a = m.toPicture({r.x, r.y + r.h}), b = m.toPicture({r.x + r.w, r.y});
                // Edges are rounded, not the size: 10.4 to 20.6 becomes 10 to 21, width 11,
                // whereas rounding the width alone would give 10.
                const int x0 = int(std::lround(a.x)), y0 = int(std::lround(a.y));
                const PixelRect area{x0, y0, int(std::lround(b.x)) - x0,
                                     int(std::lround(b.y)) - y0};
                if (!device.pushClip(area)) {
                    paint.log.error("clipping \"" + mask.object().path() +
                                    "\": " + device.lastError());
                }
                const std::optional<PixelRect> clip = device.clip();
                if (clip && (clip->w <= 0 || clip->h <= 0)) {
                    // Returning false means forEachGraphic skips the leave callback, so the clip
                    // has to be popped here.
                    device.popClip();
                    return false;  // nothing of it shows
                }
                return true;
            },
            [&device](const RectMask&) { device.popClip(); });
    }
}

}  // namespace platform
