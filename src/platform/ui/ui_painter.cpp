#include "platform/ui/ui_painter.h"

#include "platform/core/world.h"
#include "platform/ui/canvas.h"

namespace platform {

void UiPainter::paint(World& world, UiPaint base) {
    for (Canvas* canvas : canvasesInDrawingOrder(world)) {
        canvas->fit(world.screenSize());
        UiPaint paint = base;
        paint.canvasScale = canvas->scaleFactor();
        forEachGraphic(canvas->object(), [&paint](UiGraphic& g) { g.paintUi(paint); });
    }
}

}  // namespace platform
