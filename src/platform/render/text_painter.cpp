/*
 * Turns styled text into glyph rectangles and sends them to the device in batches. Layout measures
 * and breaks the text in pixels, then stores each glyph in the box's local units, so the same
 * rectangles can be drawn again with another transform, offset or colour without a new layout. The
 * rectangles hold plain pointers to atlas pages and are usable only while those pages live.
 */
#include "platform/render/text_painter.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace platform {

// A missing face ends the layout with `out` empty; a glyph the atlas cannot give is left out while
// the rest are still placed, so false may come with a partial result.
bool layoutText(const TextRequest& r, FontFamily& fonts, GlyphAtlas& atlas,
                std::vector<GlyphQuad>& out) {
    out.clear();
    const std::vector<StyledChar> styled = parseRichText(r.text, r.style, r.richText);
    const auto faceStyleOf = [&](const RunStyle& s) {
        // Size 14 at scale 1.5 asks for a 21 pixel face; a size that rounds to 0 still asks for 1.
        return FaceStyle{std::max(1, int(std::lround(s.size * r.pixelScale))), s.bold, s.italic};
    };
    std::u32string chars(styled.size(), U'\0');
    std::vector<float> advances(styled.size());
    std::vector<FontFace*> faces(styled.size());
    for (std::size_t i = 0; i < styled.size(); ++i) {
        chars[i] = styled[i].ch;
        faces[i] = fonts.face(faceStyleOf(styled[i].style));
        if (!faces[i]) {
            return false;
        }
        advances[i] = chars[i] == '\n' ? 0 : float(faces[i]->advance(chars[i]));
    }
    FontFace* baseFace = fonts.face(faceStyleOf(r.style));
    if (!baseFace) {
        return false;
    }
    const float boxW = r.box.w * r.pixelScale, boxH = r.box.h * r.pixelScale;
    const std::vector<LineSpan> lines = breakLines(chars, advances, r.wrap ? boxW : 0);

    struct LineMetrics {
        int ascent, height;
    };
    std::vector<LineMetrics> metrics;
    float total = 0;
    for (const LineSpan& line : lines) {
        LineMetrics m{baseFace->ascent(), baseFace->lineHeight()};
        if (line.end > line.begin) {
            m = {0, 0};
            for (std::size_t k = line.begin; k < line.end; ++k) {
                m.ascent = std::max(m.ascent, faces[k]->ascent());
                m.height = std::max(m.height, faces[k]->lineHeight());
            }
        }
        metrics.push_back(m);
        // The last line adds no spacing below itself: two lines of height 20 at spacing 1.5 total
        // 30 + 20 = 50.
        total += float(m.height) * (&line == &lines.back() ? 1 : r.lineSpacing);
    }
    // Relies on the order of `TextAnchor`, three per row: MiddleRight is 5, so column 5 % 3 = 2
    // and row 5 / 3 = 1.
    const int column = int(r.alignment) % 3, row = int(r.alignment) / 3;
    float y = row == 0 ? 0 : row == 1 ? (boxH - total) / 2 : boxH - total;
    y = std::round(y);
    bool ok = true;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const LineSpan& line = lines[l];
        float x = column == 0 ? 0 : column == 1 ? (boxW - line.width) / 2 : boxW - line.width;
        x = std::round(x);
        for (std::size_t k = line.begin; k < line.end; ++k) {
            const FaceStyle fs = faceStyleOf(styled[k].style);
            const AtlasGlyph* g = atlas.glyph(*faces[k], fs, chars[k]);
            // A failed glyph, or one without a page, still moves `x` on, so the characters after
            // it keep their places.
            if (!g) {
                ok = false;
            } else if (g->page) {
                // Pixels from the box's top left, y down, to local units, y up.
                const float gx = x + float(g->offsetX);
                // Lines up baselines in a mixed line: where the tallest ascent is 20, a run with
                // ascent 12 starts 8 pixels lower.
                const float gy = y + float(metrics[l].ascent - faces[k]->ascent() + g->offsetY);
                GlyphQuad q;
                q.page = g->page;
                q.area = g->area;
                // With a box at y 0 of height 100, scale 2, `gy` 10 and a glyph 20 high, the lower
                // edge is 100 - 30 / 2 = 85.
                q.local = {r.box.x + gx / r.pixelScale,
                           r.box.y + r.box.h - (gy + float(g->area.h)) / r.pixelScale,
                           float(g->area.w) / r.pixelScale, float(g->area.h) / r.pixelScale};
                q.color = styled[k].style.color;
                out.push_back(q);
            }
            x += advances[k];
        }
        y += float(metrics[l].height) * r.lineSpacing;
    }
    return ok;
}

bool sameLayout(const TextRequest& a, const TextRequest& b) {
    TextRequest recolored = b;
    recolored.style.color = a.style.color;
    return a == recolored;
}

bool recolorGlyphs(const TextRequest& from, const TextRequest& to, std::vector<GlyphQuad>& glyphs) {
    // Without a colour tag every glyph has the text's colour; a tagged run's colour is its own.
    if (!sameLayout(from, to) ||
        (from.richText && from.text.find("<color=") != std::string::npos)) {
        return false;
    }
    for (GlyphQuad& g : glyphs) {
        g.color = to.style.color;
    }
    return true;
}

bool drawGlyphs(RenderDevice& device, const std::vector<GlyphQuad>& glyphs, const Affine& toPlane,
                const PictureMapping& mapping, Vec2 offset, const Color* replaceColor) {
    // Glyphs in a row on one atlas page go to the device as one batch: a text run is then one
    // GPU call, not one a glyph.
    bool ok = true;
    Texture* page = nullptr;
    std::vector<TextureDraw> run;
    run.reserve(glyphs.size());
    const auto flush = [&] {
        if (!run.empty()) {
            // The device call stands before `&& ok` so that a failed batch does not stop later
            // ones from being drawn.
            ok = device.drawAll(*page, run) && ok;
            run.clear();
        }
    };
    for (const GlyphQuad& g : glyphs) {
        FloatRect local = g.local;
        local.x += offset.x;
        local.y += offset.y;
        Color c = g.color;
        if (replaceColor) {
            // The glyph's own alpha still counts, so an outline fades along with its text.
            c = {replaceColor->r, replaceColor->g, replaceColor->b, replaceColor->a * g.color.a};
        }
        PlacedQuad quad = placeQuad(toPlane, local, mapping);
        // Unturned glyphs at their rasterised size go on whole pixels, as the atlas holds
        // them: filtering would otherwise soften every stroke.
        if (std::abs(quad.angleDegrees) < 0.01f &&
            std::abs(quad.size.x - float(g.area.w)) < 0.05f &&
            std::abs(quad.size.y - float(g.area.h)) < 0.05f) {
            quad.size = {float(g.area.w), float(g.area.h)};
            // Rounds the left and top edges, not the centre: width 5 centred at 10.3 starts at
            // 7.8, moves to 8 and gets centre 10.5.
            quad.center = {std::round(quad.center.x - quad.size.x / 2) + quad.size.x / 2,
                           std::round(quad.center.y - quad.size.y / 2) + quad.size.y / 2};
        }
        const std::optional<TextureDraw> d = quadDraw(quad, toRgba8(c), false, false, g.area);
        if (!d) {
            continue;
        }
        // The old page's batch must go out before `page` changes, since `flush` draws the whole
        // run with the current `page`.
        if (g.page != page) {
            flush();
            page = g.page;
        }
        run.push_back(*d);
    }
    flush();
    return ok;
}

}  // namespace platform
