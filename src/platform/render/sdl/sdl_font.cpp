#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "platform/render/font.h"

namespace platform {
namespace {

constexpr const char* kFamily = "Noto Sans CJK TC";

class TtfFace : public FontFace {
public:
    explicit TtfFace(TTF_Font* font) : font_(font) {}
    ~TtfFace() override { TTF_CloseFont(font_); }

    int lineHeight() const override { return TTF_FontLineSkip(font_); }
    int ascent() const override { return TTF_FontAscent(font_); }

    int advance(char32_t ch) override {
        int minx, maxx, miny, maxy, adv = 0;
        if (TTF_GlyphMetrics32(font_, Uint32(ch), &minx, &maxx, &miny, &maxy, &adv) != 0) {
            return 0;
        }
        return adv;
    }

    bool hasGlyph(char32_t ch) override { return TTF_GlyphIsProvided32(font_, Uint32(ch)) != 0; }

    bool render(char32_t ch, GlyphBitmap& out) override {
        out = {};
        int minx, maxx, miny, maxy, adv;
        if (!TTF_GlyphIsProvided32(font_, Uint32(ch)) ||
            TTF_GlyphMetrics32(font_, Uint32(ch), &minx, &maxx, &miny, &maxy, &adv) != 0) {
            return false;
        }
        SDL_Surface* s =
            TTF_RenderGlyph32_Blended(font_, Uint32(ch), SDL_Color{255, 255, 255, 255});
        if (!s) {
            return false;
        }
        // The surface is a line tall with its left edge at the pen, or left of it for ink that
        // reaches back; keep only the inked box.
        const int originX = minx < 0 ? minx : 0;
        SDL_LockSurface(s);
        int left = s->w, right = -1, top = s->h, bottom = -1;
        auto alphaAt = [s](int x, int y) {
            return static_cast<std::uint8_t>(
                static_cast<const Uint32*>(static_cast<const void*>(
                    static_cast<const Uint8*>(s->pixels) + y * s->pitch))[x] >>
                24);
        };
        for (int y = 0; y < s->h; ++y) {
            for (int x = 0; x < s->w; ++x) {
                if (alphaAt(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        if (right >= left) {
            out.width = right - left + 1;
            out.height = bottom - top + 1;
            out.offsetX = originX + left;
            out.offsetY = top;
            out.alpha.resize(std::size_t(out.width) * out.height);
            for (int y = 0; y < out.height; ++y) {
                for (int x = 0; x < out.width; ++x) {
                    out.alpha[std::size_t(y) * out.width + x] = alphaAt(left + x, top + y);
                }
            }
        }
        SDL_UnlockSurface(s);
        SDL_FreeSurface(s);
        return true;
    }

private:
    TTF_Font* font_;
};

class TtfFamily : public FontFamily {
public:
    TtfFamily(std::string regular, std::string bold, long regularIndex, long boldIndex)
        : regular_(std::move(regular)),
          bold_(std::move(bold)),
          regularIndex_(regularIndex),
          boldIndex_(boldIndex) {}
    ~TtfFamily() override {
        faces_.clear();
        TTF_Quit();
    }

    FontFace* face(FaceStyle style) override {
        auto it = faces_.find(style);
        if (it != faces_.end()) {
            return it->second.get();
        }
        const bool useBoldFile = style.bold && !bold_.empty();
        TTF_Font* f = TTF_OpenFontIndex((useBoldFile ? bold_ : regular_).c_str(),
                                        std::max(style.pixelSize, 1),
                                        useBoldFile ? boldIndex_ : regularIndex_);
        std::unique_ptr<TtfFace> made;
        if (f) {
            int flags = (style.italic ? TTF_STYLE_ITALIC : 0) |
                        (style.bold && !useBoldFile ? TTF_STYLE_BOLD : 0);
            TTF_SetFontStyle(f, flags);
            TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
            made = std::make_unique<TtfFace>(f);
        }
        return faces_.emplace(style, std::move(made)).first->second.get();
    }

private:
    std::string regular_, bold_;
    long regularIndex_, boldIndex_;
    std::map<FaceStyle, std::unique_ptr<TtfFace>> faces_;
};

// The index of the face of the collection whose family is kFamily, or -1.
long faceIndex(const std::string& file) {
    TTF_Font* probe = TTF_OpenFontIndex(file.c_str(), 16, 0);
    if (!probe) {
        return -1;
    }
    const long count = TTF_FontFaces(probe);
    TTF_CloseFont(probe);
    for (long i = 0; i < count; ++i) {
        TTF_Font* f = TTF_OpenFontIndex(file.c_str(), 16, i);
        if (!f) {
            continue;
        }
        const char* family = TTF_FontFaceFamilyName(f);
        const bool match = family && std::string_view(family) == kFamily;
        TTF_CloseFont(f);
        if (match) {
            return i;
        }
    }
    return -1;
}

}  // namespace

std::unique_ptr<FontFamily> openGameFont(std::string& error, const std::string& fontsDir) {
    if (TTF_Init() != 0) {
        error = std::string("TTF_Init: ") + TTF_GetError();
        return nullptr;
    }
    std::vector<std::filesystem::path> dirs;
    if (!fontsDir.empty()) {
        dirs.emplace_back(fontsDir);
    }
    dirs.emplace_back("/usr/share/fonts/opentype/noto");
    dirs.emplace_back("/usr/share/fonts/noto-cjk");
    dirs.emplace_back("/usr/share/fonts/google-noto-cjk");
    for (const auto& dir : dirs) {
        const std::string regular = (dir / "NotoSansCJK-Regular.ttc").string();
        const long index = std::filesystem::exists(regular) ? faceIndex(regular) : -1;
        if (index < 0) {
            continue;
        }
        std::string bold = (dir / "NotoSansCJK-Bold.ttc").string();
        long boldIndex = std::filesystem::exists(bold) ? faceIndex(bold) : -1;
        if (boldIndex < 0) {
            bold.clear();  // bold is then synthesised from the regular face
        }
        return std::make_unique<TtfFamily>(regular, bold, index, boldIndex);
    }
    error = std::string("no \"") + kFamily + "\" face found (install fonts-noto-cjk)";
    TTF_Quit();
    return nullptr;
}

}  // namespace platform
