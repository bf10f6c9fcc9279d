#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Screen;
class Window;

/// The app services game code reaches as a world service: screenshots, window resolution and
/// web links. Headless (no window), resolution changes and links are only recorded.
class Display {
public:
    Display(Screen& screen, Window* window) : screen_(screen), window_(window) {}

    /// Saves this frame, as drawn at its end, to a PNG file.
    void screenshot(std::filesystem::path file);
    /// Window size in pixels, or full screen at that size; false when the system refused.
    bool setResolution(int width, int height, bool fullScreen);
    /// Opens `url` in the system's browser; false when it could not be handed over.
    bool openUrl(std::string_view url);

    struct Resolution {
        int width, height;
        bool fullScreen;
        friend bool operator==(const Resolution&, const Resolution&) = default;
    };
    const std::vector<Resolution>& resolutionsSet() const { return resolutions_; }
    const std::vector<std::string>& urlsOpened() const { return urls_; }

private:
    Screen& screen_;
    Window* window_;
    std::vector<Resolution> resolutions_;
    std::vector<std::string> urls_;
};

}  // namespace platform
