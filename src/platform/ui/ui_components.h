#pragma once

namespace platform {

class ComponentRegistry;

/// Canvas, Image, Text, Outline, Button, Slider, TapHandler.
void registerUiComponents(ComponentRegistry& registry);

}  // namespace platform
