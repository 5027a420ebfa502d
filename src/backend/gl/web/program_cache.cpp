// WebGL has no program binaries: the page keeps no programs, and every start compiles them.
#include "backend/gl/program_cache.h"

namespace vorla::gl {

ProgramCache::ProgramCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

GLuint ProgramCache::load(std::string_view, std::string_view) const { return 0; }

void ProgramCache::store(std::string_view, std::string_view, GLuint) const {}

void ProgramCache::prepare(GLuint) const {}

std::filesystem::path ProgramCache::file_for(std::string_view, std::string_view) const { return {}; }

} // namespace vorla::gl
