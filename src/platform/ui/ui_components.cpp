#include "platform/ui/ui_components.h"

#include "platform/core/component_registry.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"
#include "platform/ui/scroll_view.h"

namespace platform {
namespace {

// A field the graphic classes share, as a member of the class being registered.
template <class T, class M>
M T::*shared(M UiGraphic::*member) {
    return static_cast<M T::*>(member);
}

}  // namespace

void registerUiComponents(ComponentRegistry& registry) {
    registry.add<Canvas>("Canvas")
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("sortingOrder", &Canvas::sortingOrder);
    registry.add<UiImage>("Image")
        .field("sprite", &UiImage::sprite)
        .field("color", shared<UiImage>(&UiGraphic::color))
        .field("raycastTarget", shared<UiImage>(&UiGraphic::raycastTarget))
        .field("alphaHitTestMinimumThreshold", &UiImage::alphaHitTestMinimumThreshold)
        .field("preserveAspect", &UiImage::preserveAspect);
    registry.add<UiText>("Text")
        .field("text", &UiText::text)
        .field("fontSize", &UiText::fontSize)
        .field("fontStyle", &UiText::fontStyle, {"Normal", "Bold", "Italic", "BoldAndItalic"})
        .field("color", shared<UiText>(&UiGraphic::color))
        .field("alignment", &UiText::alignment,
               {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"})
        .field("supportRichText", &UiText::supportRichText)
        .field("lineSpacing", &UiText::lineSpacing)
        .field("horizontalOverflow", &UiText::horizontalOverflow, {"Wrap", "Overflow"})
        .field("raycastTarget", shared<UiText>(&UiGraphic::raycastTarget));
    registry.add<Outline>("Outline")
        .field("effectColor", &Outline::effectColor)
        .field("effectDistance", &Outline::effectDistance);
    registry.add<Button>("Button")
        .field("interactable", &Button::interactable)
        .field("onClick", &Button::onClick)
        .field("targetGraphic", &Button::targetGraphic)
        .field("pressedColor", &Button::pressedColor)
        .field("disabledColor", &Button::disabledColor);
    registry.add<Slider>("Slider")
        .field("value", &Slider::value)
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("interactable", &Slider::interactable)
        .field("direction", &Slider::direction,
               {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"})
        .field("fillRect", &Slider::fillRect)
        .field("handleRect", &Slider::handleRect)
        .field("onValueChanged", &Slider::onValueChanged);
    registry.add<TapHandler>("TapHandler").field("onTap", &TapHandler::onTap);
    registry.add<RectMask>("RectMask");
    registry.add<ScrollRect>("ScrollRect")
        .field("content", &ScrollRect::content)
        .field("viewport", &ScrollRect::viewport)
        .field("horizontal", &ScrollRect::horizontal)
        .field("vertical", &ScrollRect::vertical)
        .field("movementType", &ScrollRect::movementType, {"Elastic", "Clamped"})
        .field("elasticity", &ScrollRect::elasticity)
        .field("inertia", &ScrollRect::inertia)
        .field("decelerationRate", &ScrollRect::decelerationRate)
        .field("dragThreshold", &ScrollRect::dragThreshold);
}

}  // namespace platform
