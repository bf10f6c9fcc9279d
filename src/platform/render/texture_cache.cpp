#include "platform/render/texture_cache.h"

#include <nlohmann/json.hpp>

#include "platform/log/log.h"

namespace platform {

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
        Result<Sprite> s = FieldTraits<Sprite>::read(v[i], ctx);
        if (!s) {
            return errorIn("entry " + std::to_string(i), s);
        }
        sprites.push_back(std::move(*s));
    }
    return sprites;
}

TextureCache::TextureCache(std::filesystem::path resources, Log& log, RenderDevice* device)
    : resources_(std::move(resources)), log_(log), device_(device) {}

TextureCache::~TextureCache() = default;

const SpriteImage* TextureCache::image(const Sprite& sprite) {
    if (sprite.empty()) {
        return nullptr;
    }
    auto it = sprites_.find(sprite.path);
    if (it == sprites_.end()) {
        std::unique_ptr<SpriteImage> loaded;
        const std::filesystem::path file = resources_ / (sprite.path + ".png");
        if (std::optional<Bitmap> pixels = loadPng(file)) {
            loaded = std::make_unique<SpriteImage>();
            loaded->pixels = std::move(*pixels);
        } else {
            log_.error("sprite \"" + sprite.path + "\": cannot read " + file.string());
        }
        it = sprites_.emplace(sprite.path, std::move(loaded)).first;
    }
    return it->second.get();
}

Texture* TextureCache::texture(const Sprite& sprite) {
    auto* entry = const_cast<SpriteImage*>(image(sprite));
    if (!entry || !device_) {
        return nullptr;
    }
    if (!entry->texture) {
        entry->texture = device_->createTexture(entry->pixels, true);
        if (!entry->texture) {
            log_.error("sprite \"" + sprite.path + "\": " + device_->lastError());
            sprites_[sprite.path].reset();  // read as missing from now on, as taps do
            return nullptr;
        }
    }
    return entry->texture.get();
}

Texture* TextureCache::white() {
    if (!white_ && device_) {
        white_ = device_->createTexture(Bitmap(1, 1, {255, 255, 255, 255}), true);
    }
    return white_.get();
}

void TextureCache::setDevice(RenderDevice* device) {
    device_ = device;
    white_.reset();
    for (auto& [path, entry] : sprites_) {
        if (entry) {
            entry->texture.reset();
        }
    }
}

void TextureCache::put(std::string path, Bitmap pixels) {
    auto entry = std::make_unique<SpriteImage>();
    entry->pixels = std::move(pixels);
    sprites_[std::move(path)] = std::move(entry);
}

}  // namespace platform
