#include <SDL.h>
#include <SDL_ttf.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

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

// A font file read once: every size of it opens from these bytes, and its face of kFamily is
// looked up once.
struct FontFile {
    std::vector<char> bytes;
    long index = -1;

    TTF_Font* open(int pixelSize, long faceIndex) const {
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        return rw ? TTF_OpenFontIndexRW(rw, 1, pixelSize, faceIndex) : nullptr;
    }
};

// The file's bytes and the index of its face of kFamily; an error when it is missing,
// unreadable or has no such face.
Result<FontFile> readFontFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return Error{path.string() + " is missing"};
    }
    // In one read: a character at a time took a slow phone a few tens of milliseconds.
    const std::streamoff size = in.tellg();
    if (size <= 0 || size > std::streamoff(std::numeric_limits<int>::max())) {
        return Error{path.string() + " cannot be read as a font"};
    }
    FontFile file;
    file.bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(file.bytes.data(), size)) {
        return Error{path.string() + " cannot be read as a font"};
    }
    // A single-face file (as the content's are) needs one open; a collection is searched.
    long count = 1;
    for (long i = 0; i < count; ++i) {
        TTF_Font* f = file.open(16, i);
        if (!f) {
            if (i == 0) {
                return Error{path.string() + " is not a font: " + TTF_GetError()};
            }
            continue;
        }
        if (i == 0) {
            count = TTF_FontFaces(f);
        }
        const char* family = TTF_FontFaceFamilyName(f);
        const bool match = family && std::string_view(family) == kFamily;
        TTF_CloseFont(f);
        if (match) {
            file.index = i;
            return file;
        }
    }
    return Error{path.string() + " has no \"" + kFamily + "\" face"};
}

class TtfFamily : public FontFamily {
public:
    TtfFamily(FontFile regular, std::filesystem::path bold)
        : regular_(std::move(regular)), boldPath_(std::move(bold)) {}
    ~TtfFamily() override {
        faces_.clear();
        TTF_Quit();
    }

    FontFace* face(FaceStyle style) override {
        auto it = faces_.find(style);
        if (it != faces_.end()) {
            return it->second.get();
        }
        const FontFile* file = style.bold ? boldFile() : &regular_;
        const bool synthesiseBold = style.bold && !file;
        if (!file) {
            file = &regular_;
        }
        TTF_Font* f = file->open(std::max(style.pixelSize, 1), file->index);
        std::unique_ptr<TtfFace> made;
        if (f) {
            int flags =
                (style.italic ? TTF_STYLE_ITALIC : 0) | (synthesiseBold ? TTF_STYLE_BOLD : 0);
            TTF_SetFontStyle(f, flags);
            TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
            made = std::make_unique<TtfFace>(f);
        }
        return faces_.emplace(style, std::move(made)).first->second.get();
    }

private:
    // The bold file is read the first time a bold text asks for it; without one, bold is
    // synthesised from the regular face.
    const FontFile* boldFile() {
        if (!boldTried_) {
            boldTried_ = true;
            if (Result<FontFile> bold = readFontFile(boldPath_)) {
                bold_ = std::move(*bold);
            }
        }
        return bold_ ? &*bold_ : nullptr;
    }

    FontFile regular_;
    std::filesystem::path boldPath_;
    bool boldTried_ = false;
    std::optional<FontFile> bold_;
    std::map<FaceStyle, std::unique_ptr<TtfFace>> faces_;
};

}  // namespace

Result<std::unique_ptr<FontFamily>> openGameFont(const std::filesystem::path& fontsDir) {
    if (TTF_Init() != 0) {
        return Error{std::string("TTF_Init: ") + TTF_GetError()};
    }
    // The content's cut-down faces, else a whole system collection (for tools pointed at one).
    const std::pair<const char*, const char*> names[] = {
        {"NotoSansCJKtc-Regular.otf", "NotoSansCJKtc-Bold.otf"},
        {"NotoSansCJK-Regular.ttc", "NotoSansCJK-Bold.ttc"}};
    std::string reasons;
    for (const auto& [regularName, boldName] : names) {
        Result<FontFile> regular = readFontFile(fontsDir / regularName);
        if (regular) {
            return std::unique_ptr<FontFamily>(
                std::make_unique<TtfFamily>(std::move(*regular), fontsDir / boldName));
        }
        reasons += (reasons.empty() ? "" : "; ") + regular.error();
    }
    TTF_Quit();
    return Error{std::string("no \"") + kFamily + "\" font in " + fontsDir.string() + " (" +
                 reasons + "; the content build makes them in its fonts folder)"};
}

}  // namespace platform
