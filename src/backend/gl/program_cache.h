#pragma once
#include <epoxy/gl.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vorla::gl {

// Linked programs kept as the driver's own binaries in a folder, one file a program, so a
// later start links from them instead of compiling the shaders again (a phone's driver
// spends most of a cold start there). A file is named for the shaders' sources and the
// driver that made it; a driver that refuses one (updated, or the file damaged) gets the
// program compiled as usual, and the file is written anew. Without a folder, or on a
// context that offers no binary format, nothing is kept. Two forms: the desktop's
// (program_cache.cpp); the page's (web/program_cache.cpp), which keeps nothing, as WebGL has
// no program binaries. Both leave a program that is not kept to be linked as usual.
class ProgramCache {
public:
    // Needs the current context; `folder` is made when the first program is kept.
    explicit ProgramCache(std::filesystem::path folder);

    bool enabled() const { return enabled_; }
    // A linked program from the file for these sources, or 0 when there is none usable.
    GLuint load(std::string_view vertex, std::string_view fragment) const;
    // Keeps a linked program made with GL_PROGRAM_BINARY_RETRIEVABLE_HINT. Failing to write
    // loses nothing but the next start's time.
    void store(std::string_view vertex, std::string_view fragment, GLuint program) const;
    // Before linking a program to store: asks the driver to keep its binary retrievable.
    void prepare(GLuint program) const;
    std::filesystem::path file_for(std::string_view vertex, std::string_view fragment) const;

private:
    std::filesystem::path folder_;
    std::string driver_; // vendor, renderer and version: a binary is only good for its driver
    std::vector<GLint> formats_;
    bool enabled_ = false;
};

} // namespace vorla::gl
