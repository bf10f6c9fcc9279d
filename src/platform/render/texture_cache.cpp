/*
 * Holds sprite pictures by path, reading their files on demand or ahead of time, and decides which
 * textures to let go. A draw uses the held texture, finishes a running upload or reads the pixels
 * at once; prefetched pictures instead come from the loader and go up in bands over several calls.
 * These routes share one entry per path, whose `missing` flag stops further attempts and whose
 * `drawnIn` frame orders what is released first. Prefetched sizes are kept as well, so that a
 * released texture can serve a coming picture of the same size. Frames have to be counted with
 * `beginFrame` for the ages to mean anything.
 */
#include "platform/render/texture_cache.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/log/log.h"

namespace platform {

// Null gives a sprite with no path. The path is not checked against the files here; an unreadable
// one shows up when its pixels are first wanted.
Result<Sprite> FieldTraits<Sprite>::read(const nlohmann::json& v, const FieldContext&) {
    if (v.is_null()) {
        return Sprite{};
    }
    if (!v.is_string()) {
        return Error{"expected a sprite resource path (a string) or null"};
    }
    Sprite sprite;
    sprite.path = v.get<std::string>();
    return sprite;
}

Result<std::vector<Sprite>> FieldTraits<std::vector<Sprite>>::read(const nlohmann::json& v,
                                                                   const FieldContext& ctx) {
    if (!v.is_array()) {
        return Error{"expected an array of sprite resource paths"};
    }
    std::vector<Sprite> sprites;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // Entries follow the single sprite's rules, so null is allowed among them. The first bad
        // one fails the whole array, counted from 0: a number after one valid path is reported as
        // "entry 1".
        Result<Sprite> s = FieldTraits<Sprite>::read(v[i], ctx);
        if (!s) {
            return errorIn("entry " + std::to_string(i), s);
        }
        sprites.push_back(std::move(*s));
    }
    return sprites;
}

namespace {

std::size_t textureBytes(const Texture& t) {
    return std::size_t(t.width()) * std::size_t(t.height()) * 4;
}

bool allOpaque(const Rgba8* pixels, std::size_t count) {
    return std::all_of(pixels, pixels + count, [](Rgba8 p) { return p.a == 255; });
}

AlphaMask maskOf(const Bitmap& pixels) {
    AlphaMask mask{pixels.width, pixels.height, {}};
    mask.alpha.reserve(pixels.pixels.size());
    for (const Rgba8& p : pixels.pixels) {
        mask.alpha.push_back(p.a);
    }
    return mask;
}

}  // namespace

TextureCache::TextureCache(std::filesystem::path resources, Log& log, RenderDevice* device)
    : resources_(std::move(resources)), log_(log), device_(device) {}

TextureCache::~TextureCache() = default;

// Makes an empty entry for an unknown path. The reference stays valid while other paths are added,
// as map nodes do not move, but not once this path is erased.
TextureCache::Entry& TextureCache::entry(const std::string& path) {
    return sprites_[path];
}

std::filesystem::path TextureCache::fileOf(std::string_view path) const {
    // Appends the extension rather than replacing one, so a path "a.b" reads "a.b.png".
    return resources_ / (std::string(path) + ".png");
}

// Tries the cheapest source first: kept pixels, then the picture now going up, then the loader,
// then the file on this thread. A failure sets `missing`, which callers test before asking again.
std::optional<Bitmap> TextureCache::pixelsOf(const std::string& path, Entry& e) {
    if (e.kept) {
        return e.kept;
    }
    if (uploading_ && uploading_->path == path) {
        return uploading_->pixels;
    }
    // The outer optional says whether the loader had this path, the inner one whether its decode
    // worked; a failed decode is reported without reading the file a second time.
    std::optional<std::optional<Bitmap>> prefetched = loader_.take(path);
    std::optional<Bitmap> pixels = prefetched ? std::move(*prefetched) : loadPng(fileOf(path));
    if (!pixels) {
        log_.error("sprite \"" + path + "\": cannot read " + fileOf(path).string());
        e.missing = true;
    }
    return pixels;
}

bool TextureCache::packs(int width, int height) const {
    // The software device copies each draw alone: sharing a texture saves it nothing.
    return device_ && !device_->software() && atlas_.packs(width, height);
}

// Needs a device: without one `packs` is false and the other branch would use the null pointer.
// Callers check for it first.
Texture* TextureCache::upload(const std::string& path, Entry& e, const Bitmap& pixels) {
    e.texture = packs(pixels.width, pixels.height) ? atlas_.place(*device_, pixels)
                                                   : device_->createTexture(pixels, true);
    if (!e.texture) {
        deviceFailed(path, e);
        return nullptr;
    }
    e.texture->setOpaque(allOpaque(pixels.pixels.data(), pixels.pixels.size()));
    return e.texture.get();
}

void TextureCache::deviceFailed(const std::string& path, Entry& e) {
    log_.error("sprite \"" + path + "\": " + device_->lastError());
    e.missing = true;  // read as missing from now on, as taps do
    e.mask.reset();
}

Texture* TextureCache::texture(const Sprite& sprite) {
    if (sprite.empty() || !device_) {
        return nullptr;
    }
    Entry& e = entry(sprite.path);
    // Marked before anything is loaded, because `keepWithinBudget` below spares what was drawn in
    // this frame; otherwise it could release the very texture being returned.
    e.drawnIn = frame_;
    e.drawn = true;
    if (uploading_ && uploading_->path == sprite.path) {
        // Wanted before its last band: the rest goes up now, never a half picture.
        while (uploading_ && uploading_->path == sprite.path) {
            uploadBand();
        }
    }
    if (e.texture || e.missing) {
        return e.texture.get();
    }
    const std::optional<Bitmap> pixels = pixelsOf(sprite.path, e);
    Texture* made = pixels ? upload(sprite.path, e, *pixels) : nullptr;
    trimSpares();
    keepWithinBudget();
    return made;
}

const AlphaMask* TextureCache::alphaMask(const Sprite& sprite) {
    if (sprite.empty()) {
        return nullptr;
    }
    Entry& e = entry(sprite.path);
    if (!e.mask && !e.missing) {
        if (const std::optional<Bitmap> pixels = pixelsOf(sprite.path, e)) {
            e.mask = maskOf(*pixels);
        }
    }
    // An entry that is not missing has a mask here, since `pixelsOf` marks the entry when it
    // returns nothing.
    return e.missing ? nullptr : &*e.mask;
}

Texture* TextureCache::white() {
    if (!white_ && device_) {
        const Bitmap white(1, 1, {255, 255, 255, 255});
        // On a page, so that shapes and particles join the sprites drawn beside them.
        white_ = packs(1, 1) ? atlas_.place(*device_, white) : device_->createTexture(white, true);
    }
    return white_.get();
}

// Drops the textures held here for the old device: the white one, a half-made upload, spares,
// atlas pages and sprites. Masks and kept pixels stay, as they do not depend on a device, and so
// do the loader's prefetches.
void TextureCache::setDevice(RenderDevice* device) {
    device_ = device;
    white_.reset();
    endUpload();
    spares_.clear();
    atlas_ = PictureAtlas();
    for (auto& [path, e] : sprites_) {
        e.texture.reset();
        if (!e.kept && !e.mask) {
            e.missing = false;  // a device failure may not repeat on the new one
        }
    }
}

void TextureCache::put(std::string path, Bitmap pixels) {
    Entry e;
    // The mask has to be made before the pixels are moved from. The new entry replaces a former
    // one whole, with its texture.
    e.mask = maskOf(pixels);
    e.kept = std::move(pixels);
    sprites_[std::move(path)] = std::move(e);
}

std::vector<std::string> TextureCache::prefetch(const std::vector<Sprite>& sprites,
                                                std::size_t mostPixels, std::size_t room,
                                                std::uint64_t shownBefore) {
    std::vector<std::string> released;
    if (!device_) {
        return released;
    }
    std::size_t taken = 0;
    std::size_t pastBytes = 0;
    std::vector<std::pair<std::uint64_t, decltype(sprites_)::iterator>> past;
    std::set<std::string_view> counted;
    for (const Sprite& s : sprites) {
        const auto it = sprites_.find(s.path);
        // A sprite listed twice is counted once, or `taken` would be too high and textures would
        // give way without need.
        if (it == sprites_.end() || !it->second.texture || !counted.insert(it->first).second) {
            continue;
        }
        const Entry& e = it->second;
        taken += textureBytes(*e.texture);
        // At the default `shownBefore`, the largest value, no age passes this test and nothing
        // gives way.
        if (e.drawn && !e.kept && frame_ - e.drawnIn > shownBefore) {
            pastBytes += textureBytes(*e.texture);
            past.emplace_back(e.drawnIn, it);
        }
    }
    std::sort(past.begin(), past.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    auto nextPast = past.begin();
    for (const Sprite& s : sprites) {
        if (s.empty()) {
            continue;
        }
        const auto it = sprites_.find(s.path);
        if (it != sprites_.end() && (it->second.texture || it->second.missing || it->second.kept)) {
            continue;
        }
        if (std::find(released.begin(), released.end(), s.path) != released.end()) {
            continue;  // gave way just now: read again when drawn
        }
        // An unreadable header goes through, to be reported as usual.
        const auto size = pngSize(fileOf(s.path));
        const std::size_t pixels = size ? std::size_t(size->first) * std::size_t(size->second) : 0;
        const std::size_t bytes = pixels * 4;
        // Checks first whether releasing all candidates would be enough, so that nothing is
        // released in vain. With room 100, 90 taken, 30 of it releasable and 35 coming, 90 - 30 +
        // 35 = 95 fits.
        if (pixels > mostPixels || taken - pastBytes + bytes > room) {
            continue;
        }
        // Cannot run past the last candidate: with all of them released `pastBytes` is 0, and the
        // check above has shown that the rest fits.
        for (; taken + bytes > room; ++nextPast) {
            Entry& e = nextPast->second->second;
            taken -= textureBytes(*e.texture);
            pastBytes -= textureBytes(*e.texture);
            spareOrRelease(e.texture);
            released.push_back(nextPast->second->first);
        }
        taken += bytes;
        if (size) {
            prefetchSizes_[s.path] = *size;
        }
        loader_.request(s.path, fileOf(s.path));
    }
    trimSpares();
    return released;
}

void TextureCache::uploadPrefetched(std::chrono::microseconds budget) {
    if (!device_) {
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    // Does one step even with a budget of zero, so repeated calls always move the uploads on.
    // `uploading_` may still be empty after `startUpload`, when a small picture was placed whole.
    do {
        if (!uploading_ && !startUpload()) {
            return;
        }
        if (uploading_) {
            uploadBand();
        }
    } while (std::chrono::steady_clock::now() - start < budget);
}

bool TextureCache::startUpload() {
    for (const std::string& path : loader_.ready()) {
        std::optional<std::optional<Bitmap>> pixels = loader_.takeToHold(path);
        if (!pixels) {
            continue;
        }
        prefetchSizes_.erase(path);
        Entry& e = entry(path);
        // The picture may have been drawn, and so loaded, while its decode waited; this copy is
        // then dropped.
        if (e.texture || e.missing) {
            continue;
        }
        if (!*pixels) {
            log_.error("sprite \"" + path + "\": cannot read " + fileOf(path).string());
            e.missing = true;
            continue;
        }
        Bitmap& picture = **pixels;
        if (packs(picture.width, picture.height)) {
            // Of at most a band's size: placed whole.
            if (upload(path, e, picture)) {
                e.drawnIn = frame_;
            }
            loader_.setTakenBytes(0);
            trimSpares();
            return true;
        }
        std::shared_ptr<Texture> texture = textureOfSize({picture.width, picture.height});
        if (!texture) {
            deviceFailed(path, e);
            continue;
        }
        uploading_ = Upload{path, std::move(texture), std::move(picture)};
        // Only after `textureOfSize` has had its choice: this picture's size is already gone from
        // `prefetchSizes_`, so trimming earlier could throw away the spare meant for it.
        trimSpares();
        return true;
    }
    loader_.setTakenBytes(0);
    trimSpares();
    return false;
}

// Sends the next rows and, after the last, moves the texture into the entry; until then `ready` is
// false for a picture that had none.
void TextureCache::uploadBand() {
    Upload& u = *uploading_;
    const int width = u.pixels.width;
    const int left = u.pixels.height - u.rowsDone;
    // A band of 262144 pixels at width 2048 is 128 rows, so a height of 300 goes up as 128, 128
    // and 44. The inner `max` calls prevent a division by zero and keep the clamp's bounds in
    // order when no rows are left.
    const int rows = static_cast<int>(std::clamp<std::size_t>(
        uploadBand_ / std::size_t(std::max(width, 1)), 1, std::size_t(std::max(left, 1))));
    const Rgba8* first = u.pixels.pixels.data() + std::size_t(u.rowsDone) * width;
    if (left > 0) {
        if (!device_->updateTexture(*u.texture, {0, u.rowsDone, width, rows}, first, width)) {
            deviceFailed(u.path, entry(u.path));
            endUpload();
            return;
        }
        // One band with a translucent pixel makes the whole picture not opaque, whatever the later
        // bands hold.
        u.opaque = u.opaque && allOpaque(first, std::size_t(rows) * width);
        u.rowsDone += rows;
    }
    if (u.rowsDone < u.pixels.height) {
        return;
    }
    Entry& e = entry(u.path);
    e.texture = std::move(u.texture);
    e.texture->setOpaque(u.opaque);
    e.drawnIn = frame_;  // as if drawn now, so that it is not the first to give way
    // Comes last because `u` refers into `uploading_`, which this clears.
    endUpload();
}

bool TextureCache::ready(const Sprite& sprite) const {
    if (sprite.empty() || !device_) {
        // Without a path or a device there is nothing to wait for, so a caller waiting on its
        // sprites is not held up.
        return true;
    }
    const auto it = sprites_.find(sprite.path);
    return it != sprites_.end() && (it->second.texture || it->second.missing);
}

// Sizes of unused prefetches go first and spares are trimmed last, so a released texture is kept
// only for a picture still wanted.
void TextureCache::keepOnly(const std::set<std::string, std::less<>>& used) {
    std::erase_if(prefetchSizes_, [&](const auto& p) { return used.count(p.first) == 0; });
    for (auto it = sprites_.begin(); it != sprites_.end();) {
        Entry& e = it->second;
        // Unreadable files stay known, so that each is logged once.
        const bool keep = e.kept || e.missing || used.count(it->first) > 0;
        if (!keep) {
            spareOrRelease(e.texture);
        }
        it = keep ? std::next(it) : sprites_.erase(it);
    }
    loader_.forgetUnless([&](const std::string& path) { return used.count(path) > 0; });
    if (uploading_ && used.count(uploading_->path) == 0) {
        endUpload();
    }
    trimSpares();
}

void TextureCache::spareOrRelease(std::shared_ptr<Texture>& texture) {
    // Only a texture that no one else holds can be given other pixels, and one that is part of an
    // atlas page is not a texture of its own.
    if (texture && texture.use_count() == 1 && !texture->part()) {
        spares_.push_back(std::move(texture));
    }
    texture.reset();
}

void TextureCache::trimSpares() {
    std::multiset<Size> wanted;
    for (const auto& [path, size] : prefetchSizes_) {
        const auto it = sprites_.find(path);
        if (it == sprites_.end() || !(it->second.texture || it->second.missing)) {
            wanted.insert(size);
        }
    }
    // One at most: each waits for its picture's decode, and the old scene's pictures would
    // otherwise stay beside the new ones'.
    std::erase_if(spares_, [&](const std::shared_ptr<Texture>& t) {
        const auto it = wanted.find({t->width(), t->height()});
        if (it == wanted.end()) {
            return true;
        }
        // Emptying the wanted sizes after the first match makes the remaining spares fail the
        // test, which leaves one.
        wanted.clear();
        return false;
    });
}

void TextureCache::endUpload() {
    uploading_.reset();
    loader_.setTakenBytes(0);
}

std::shared_ptr<Texture> TextureCache::textureOfSize(Size size) {
    const auto spare = std::find_if(spares_.begin(), spares_.end(), [&](const auto& t) {
        return t->width() == size.first && t->height() == size.second;
    });
    if (spare == spares_.end()) {
        return device_->createTexture(size.first, size.second, TextureUse::Static, true);
    }
    // Taken out of the list before its slot is erased, so the texture outlives the slot. Its old
    // pixels remain until the bands overwrite them.
    std::shared_ptr<Texture> texture = std::move(*spare);
    spares_.erase(spare);
    return texture;
}

std::vector<std::string> TextureCache::releaseUndrawn(const std::vector<Sprite>& sprites,
                                                      std::uint64_t recentFrames,
                                                      std::size_t room) {
    std::size_t bytes = 0;
    std::vector<std::pair<std::uint64_t, decltype(sprites_)::iterator>> old;
    for (const Sprite& s : sprites) {
        const auto it = sprites_.find(s.path);
        if (it == sprites_.end() || !it->second.texture || it->second.kept) {
            continue;
        }
        bytes += textureBytes(*it->second.texture);
        // With `recentFrames` 10 at frame 100, a picture last drawn in frame 89 may go and one
        // from frame 90 stays.
        if (it->second.drawnIn + recentFrames < frame_) {
            old.emplace_back(it->second.drawnIn, it);
        }
    }
    std::sort(old.begin(), old.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> released;
    for (auto& [drawn, it] : old) {
        if (bytes <= room) {
            break;
        }
        bytes -= textureBytes(*it->second.texture);
        // Drops only the texture: a mask stays for tap tests, and the next draw loads the picture
        // again.
        it->second.texture.reset();
        released.push_back(it->first);
    }
    return released;
}

std::size_t TextureCache::heldBytes() const {
    std::size_t bytes = atlas_.bytes();
    for (const auto& [path, e] : sprites_) {
        // Pictures on atlas pages are left out here, as `atlas_.bytes()` already counts their
        // pages.
        bytes += e.texture && !e.texture->part() ? textureBytes(*e.texture) : 0;
        bytes += e.mask ? e.mask->alpha.size() : 0;
        bytes += e.kept ? e.kept->pixels.size() * sizeof(Rgba8) : 0;
    }
    if (uploading_) {
        bytes +=
            textureBytes(*uploading_->texture) + uploading_->pixels.pixels.size() * sizeof(Rgba8);
    }
    for (const auto& spare : spares_) {
        bytes += textureBytes(*spare);
    }
    return bytes;
}

std::vector<std::pair<std::string, std::size_t>> TextureCache::textures() const {
    std::vector<std::pair<std::string, std::size_t>> held;
    for (const auto& [path, e] : sprites_) {
        if (e.texture) {
            held.emplace_back(path, textureBytes(*e.texture));
        }
    }
    // The stable sort leaves pictures of equal size in path order, as the map gave them.
    std::stable_sort(held.begin(), held.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return held;
}

void TextureCache::keepWithinBudget() {
    std::size_t bytes = uploading_ ? textureBytes(*uploading_->texture) : 0;
    std::vector<std::pair<std::uint64_t, Entry*>> reloadable;
    for (auto& [path, e] : sprites_) {
        if (e.texture) {
            bytes += textureBytes(*e.texture);
            // Textures of the current frame are not candidates, since pointers to them were handed
            // out for its draws; the total may therefore stay above the budget.
            if (!e.kept && e.drawnIn < frame_) {
                reloadable.emplace_back(e.drawnIn, &e);
            }
        }
    }
    if (bytes <= budget_) {
        return;
    }
    // Longest undrawn go first, and only until the total fits.
    std::sort(reloadable.begin(), reloadable.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [drawn, e] : reloadable) {
        if (bytes <= budget_) {
            break;
        }
        bytes -= textureBytes(*e->texture);
        e->texture.reset();
    }
}

}  // namespace platform
