#pragma once
#include "backend/gl/texture.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace vorla::platform {
class Log;
}

namespace vorla::gl {

// A text rendered with SDL2_ttf, one white texture a line ('\n' breaks lines); the
// widget's colour tints it when drawn.
struct TextBlock {
    struct Line {
        std::unique_ptr<Texture> texture; // null for an empty line
        glm::ivec2 size{0};               // pixels
    };
    std::vector<Line> lines;
    int line_skip = 0; // pixels from one line's top to the next
    std::uint64_t last_used = 0;
};

// Whole strings cached as textures, by text, pixel size and weight. Strings not drawn for
// a while are dropped, so a score that counts up does not pile up textures.
class TextCache {
public:
    // Fonts are "DejaVuSans.ttf" and "DejaVuSans-Bold.ttf" in `fonts`. Without them text is
    // not drawn (reported once to the log) and the rest of the frame still is.
    TextCache(const std::filesystem::path& fonts, platform::Log* log);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    bool has_font() const { return ttf_ready_ && !regular_file_.empty(); }
    // Null when there is no font or nothing to draw.
    const TextBlock* get(const std::string& text, int pixel_size, bool bold);
    // Call once a frame; forgets strings unused for `keep_frames` frames.
    void end_frame(std::uint64_t keep_frames = 120);
    std::size_t size() const { return blocks_.size(); }

private:
    TTF_Font* font(int pixel_size, bool bold);
    TextBlock render(const std::string& text, TTF_Font* font);
    void report(const std::string& line);

    std::filesystem::path regular_file_, bold_file_;
    platform::Log* log_;
    bool ttf_ready_ = false;
    bool reported_ = false;
    std::uint64_t frame_ = 0;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::unordered_map<std::string, TextBlock> blocks_;
};

} // namespace vorla::gl
