/*
 * Passes requests on to the screen and window. Resolutions and links are recorded before the
 * window is asked, so refused ones are listed too; without a window both calls return true.
 */
#include "platform/ui/display.h"

#include "platform/render/window.h"
#include "platform/ui/screen.h"

namespace platform {

void Display::screenshot(std::filesystem::path file) {
    screen_.requestScreenshot(std::move(file));
}

bool Display::setResolution(int width, int height, bool fullScreen) {
    resolutions_.push_back({width, height, fullScreen});
    return !window_ || window_->setResolution(width, height, fullScreen);
}

bool Display::openUrl(std::string_view url) {
    urls_.emplace_back(url);
    return !window_ || window_->openUrl(url);
}

}  // namespace platform
