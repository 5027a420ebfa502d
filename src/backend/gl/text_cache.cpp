/*
 * Turns text into textures, one per line, and keeps them by text, pixel size and weight. get()
 * finds a block or has font() open the face and render() draw it, then stamps it with the current
 * frame; end_frame() advances that count and drops blocks unused for too long. Fonts stay open
 * across frames until too many sizes gather.
 */
#include "backend/gl/text_cache.h"

#include "platform/core/log.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <mutex>

namespace vorla::gl {
namespace {

// Past this many open sizes (a window dragged through many sizes) they are all reopened.
constexpr std::size_t max_open_fonts = 24;
constexpr int max_pixel_size = 512;

// Empty lines are kept so that they still take up height: "a\n" gives "a" and "", and an empty
// text gives one empty line.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

// Size and weight come first, as in "24b|Hi", so whatever the text holds it cannot be mistaken for
// them.
std::string cache_key(const std::string& text, int pixel_size, bool bold) {
    return std::to_string(pixel_size) + (bold ? "b|" : "r|") + text;
}

TextBlock::Line render_line(TTF_Font* font, const std::string& line) {
    TextBlock::Line out;
    if (line.empty()) return out;
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255});
    SDL_Surface* rgba = rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    SDL_FreeSurface(rendered);
    if (!rgba) return out; // text SDL_ttf cannot shape (broken UTF-8): the line stays blank
    out.size = {rgba->w, rgba->h};
    // The pitch is in bytes and may include padding, so a quarter of it is the row length in
    // four-byte pixels.
    out.texture = std::make_unique<Texture>(static_cast<const std::uint8_t*>(rgba->pixels), out.size, rgba->pitch / 4);
    SDL_FreeSurface(rgba);
    return out;
}

// SDL_ttf counts its users without a lock, and renderers on other threads (the start's
// warm-up) start and stop it too.
std::mutex& ttf_users() {
    static std::mutex users;
    return users;
}

} // namespace

TextCache::TextCache(const std::filesystem::path& fonts, platform::Log* log) : log_(log) {
    {
        const std::lock_guard lock(ttf_users());
        ttf_ready_ = TTF_Init() == 0;
    }
    if (!ttf_ready_) {
        report(std::string("Text disabled: SDL_ttf did not start: ") + TTF_GetError());
        return;
    }
    regular_file_ = fonts / "DejaVuSans.ttf";
    bold_file_ = fonts / "DejaVuSans-Bold.ttf";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(regular_file_, ec)) {
        report("Text disabled: no font at " + regular_file_.string());
        regular_file_.clear();
    }
    // Bold falls back to the regular face, and to an empty path when that is missing too.
    if (!std::filesystem::is_regular_file(bold_file_, ec)) bold_file_ = regular_file_;
}

TextCache::~TextCache() {
    blocks_.clear();
    // Fonts have to be closed before TTF_Quit() shuts the library down.
    for (auto& [key, f] : fonts_) TTF_CloseFont(f);
    if (!ttf_ready_) return;
    const std::lock_guard lock(ttf_users());
    TTF_Quit();
}

void TextCache::report(const std::string& line) {
    if (reported_) return;
    reported_ = true;
    if (log_) log_->write(line);
}

TTF_Font* TextCache::font(int pixel_size, bool bold) {
    const auto key = std::make_pair(pixel_size, bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    if (fonts_.size() >= max_open_fonts) {
        // Pointers handed out by get() end here, along with the blocks.
        blocks_.clear();
        for (auto& [k, f] : fonts_) TTF_CloseFont(f);
        fonts_.clear();
    }
    TTF_Font* opened = TTF_OpenFont((bold ? bold_file_ : regular_file_).string().c_str(), pixel_size);
    if (!opened) {
        report(std::string("Font not opened: ") + TTF_GetError());
        return nullptr;
    }
    TTF_SetFontHinting(opened, TTF_HINTING_LIGHT);
    fonts_.emplace(key, opened);
    return opened;
}

const TextBlock* TextCache::get(const std::string& text, int pixel_size, bool bold) {
    if (!has_font() || text.empty()) return nullptr;
    // Clamped before the key is made, so sizes 600 and 512 share one block.
    pixel_size = std::clamp(pixel_size, 1, max_pixel_size);
    const std::string key = cache_key(text, pixel_size, bold);
    auto it = blocks_.find(key);
    if (it == blocks_.end()) {
        TTF_Font* f = font(pixel_size, bold);
        if (!f) return nullptr;
        it = blocks_.emplace(key, render(text, f)).first;
    }
    it->second.last_used = frame_;
    return &it->second;
}

TextBlock TextCache::render(const std::string& text, TTF_Font* font) {
    TextBlock block;
    block.line_skip = TTF_FontLineSkip(font);
    for (const std::string& line : split_lines(text)) block.lines.push_back(render_line(font, line));
    return block;
}

void TextCache::end_frame(std::uint64_t keep_frames) {
    ++frame_;
    // With keep_frames 2, a block last used in frame 10 survives while frame_ is 11 and 12 and
    // goes at 13; 0 empties the cache.
    std::erase_if(blocks_, [&](const auto& entry) { return frame_ - entry.second.last_used > keep_frames; });
}

} // namespace vorla::gl
