/*
 * Adds the UI component classes to a registry under string names, which need not match the class:
 * UiImage goes in as "Image" and UiText as "Text", so renaming a class leaves its registered name
 * alone.
 */
#include "platform/ui/ui_components.h"

#include "platform/core/component_registry.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"
#include "platform/ui/scroll_view.h"

namespace platform {
void registerUiComponents(ComponentRegistry& registry) {
    registry.add<Canvas>("Canvas");
    registry.add<UiImage>("Image");
    registry.add<UiText>("Text");
    registry.add<Outline>("Outline");
    registry.add<Button>("Button");
    registry.add<Slider>("Slider");
    registry.add<TapHandler>("TapHandler");
    registry.add<RectMask>("RectMask");
    registry.add<ScrollRect>("ScrollRect");
}

}  // namespace platform
