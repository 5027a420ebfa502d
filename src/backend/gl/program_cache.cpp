/*
 * Saves linked programs to disk and loads them back. file_for hashes the driver's strings and both
 * shader sources into the name that load and store share. A file holds four bytes of magic, four
 * of binary format, then the driver's binary. A new program goes through prepare before linking
 * and store after it; load gives 0 whenever a check fails, so the caller can compile instead.
 */
#include "backend/gl/program_cache.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace vorla::gl {
namespace {

// File names don't depend on the layout, so a change to the layout needs a new value here, or
// older files would be misread.
constexpr char magic[4] = {'V', 'P', 'B', '1'};

std::string gl_string(GLenum name) {
    // glGetString gives null on an error, and a std::string must not be built from null.
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

// FNV-1a, 64 bits: a file name, not a check of the contents (the driver checks those).
std::uint64_t fnv1a(std::uint64_t hash, std::string_view text) {
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    // Closes each text with one more byte, so that "ab", "c" and "a", "bc" don't run together into
    // the same input.
    return (hash ^ 0xff) * 1099511628211ull;
}

} // namespace

ProgramCache::ProgramCache(std::filesystem::path folder) : folder_(std::move(folder)) {
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    // GL writes as many values as it reported, so the vector needs its full size before the second
    // query.
    formats_.resize(std::size_t(std::max(formats, 0)));
    if (formats > 0) glGetIntegerv(GL_PROGRAM_BINARY_FORMATS, formats_.data());
    enabled_ = !folder_.empty() && formats > 0;
    driver_ = gl_string(GL_VENDOR) + '\n' + gl_string(GL_RENDERER) + '\n' + gl_string(GL_VERSION);
}

std::filesystem::path ProgramCache::file_for(std::string_view vertex, std::string_view fragment) const {
    const std::uint64_t hash = fnv1a(fnv1a(fnv1a(14695981039346656037ull, driver_), vertex), fragment);
    char name[32];
    // 16 hex digits, ".bin" and the closing zero make 21 characters, within the 32.
    std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(hash));
    return folder_ / name;
}

GLuint ProgramCache::load(std::string_view vertex, std::string_view fragment) const {
    if (!enabled_) return 0;
    std::ifstream in(file_for(vertex, fragment), std::ios::binary);
    if (!in) return 0;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr std::size_t header = sizeof magic + sizeof(std::uint32_t);
    // The header is 8 bytes, so a file of 8 or fewer holds no binary. The size is tested first,
    // which keeps the comparison inside the data.
    if (bytes.size() <= header || !std::equal(std::begin(magic), std::end(magic), bytes.begin())) return 0;
    std::uint32_t format = 0;
    std::copy_n(bytes.data() + sizeof magic, sizeof format, reinterpret_cast<char*>(&format));
    // A format this driver does not take would only raise a GL error.
    if (std::find(formats_.begin(), formats_.end(), GLint(format)) == formats_.end()) return 0;
    const GLuint program = glCreateProgram();
    glProgramBinary(program, GLenum(format), bytes.data() + header, GLsizei(bytes.size() - header));
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // The caller owns the program returned. A binary the driver refuses shows only as a failed
    // link, and that program is deleted here.
    if (linked) return program;
    glDeleteProgram(program);
    return 0;
}

void ProgramCache::store(std::string_view vertex, std::string_view fragment, GLuint program) const {
    if (!enabled_) return;
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) return;
    std::vector<char> binary(std::size_t(length), '\0');
    GLenum format = 0;
    // `length` goes in as the room in the buffer and comes back as the bytes written.
    glGetProgramBinary(program, length, &length, &format, binary.data());
    if (length <= 0) return;
    std::error_code ec;
    // The result is not looked at: if the folder is missing, opening the file below fails and
    // `!out` catches it.
    std::filesystem::create_directories(folder_, ec);
    // Written aside and renamed, so a start that reads it meanwhile sees a whole file or none.
    const auto file = file_for(vertex, fragment);
    auto part = file;
    part += ".part";
    {
        // The enclosing block closes the stream, and so flushes it, before the rename.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        const auto format32 = std::uint32_t(format);
        out.write(magic, sizeof magic);
        out.write(reinterpret_cast<const char*>(&format32), sizeof format32);
        out.write(binary.data(), length);
        if (!out) {
            out.close();
            std::filesystem::remove(part, ec);
            return;
        }
    }
    std::filesystem::rename(part, file, ec);
    if (ec) std::filesystem::remove(part, ec);
}

void ProgramCache::prepare(GLuint program) const {
    // The hint takes effect at the next link, so setting it on a linked program comes too late.
    if (enabled_) glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
}

} // namespace vorla::gl
