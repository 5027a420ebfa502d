// Linked programs kept between starts: a later renderer links from the files and draws the
// same frame; a damaged or foreign file is compiled over; without a folder nothing is kept.
#include "backend/gl/gl_program.h"
#include "backend/gl/program_cache.h"
#include "backend/gl/shader_sources.h"
#include "support/gl_rig.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vorla::test {
namespace {

// A folder that was never created counts as 0; directory_iterator would throw on it. Files in
// subfolders are not counted.
std::size_t files_in(const std::filesystem::path& folder) {
    if (!std::filesystem::exists(folder)) return 0;
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) n += entry.is_regular_file() ? 1 : 0;
    return n;
}

class ProgramCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        rig = GlRig::open({96, 160}, error, false, 0);
        ASSERT_TRUE(rig) << error;
        GLint formats = 0;
        glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
        // A driver may support the program binary calls and still offer no format, and then there
        // is nothing to save, so these tests are skipped.
        if (formats == 0) GTEST_SKIP() << "this driver offers no program binary format";
    }

    // Builds from the same sources at each call, so the first call on an empty cache compiles and
    // a later one can load. The false picks desktop GL and has to match the shader_prefix(false)
    // used where a test works out the file's name.
    gl::GlProgram mesh_program(const gl::ProgramCache& cache) {
        return gl::GlProgram(false, gl::shaders::mesh_vertex, gl::shaders::mesh_fragment, &cache);
    }

    std::unique_ptr<GlRig> rig;
    ScratchFolder folder;
};

TEST_F(ProgramCacheTest, ALaterRendererLinksFromTheFilesAndDrawsTheSameFrame) {
    const auto programs = folder / "programs";
    gl::Renderer first(GlRig::test_assets(), &rig->log, gl::AntiAliasing::None, programs);
    ASSERT_TRUE(first.ok()) << first.error();
    first.draw(rig->scene, rig->size());
    // Read back at once, because the second renderer draws into the same window and would
    // overwrite it.
    const gl::RgbaImage compiled = read_window_frame(*rig->window);
    EXPECT_EQ(files_in(programs), 3u) << "meshes, widgets, effects";

    gl::Renderer second(GlRig::test_assets(), &rig->log, gl::AntiAliasing::None, programs);
    ASSERT_TRUE(second.ok()) << second.error();
    second.draw(rig->scene, rig->size());
    EXPECT_TRUE(read_window_frame(*rig->window).pixels == compiled.pixels);
    // Still three files: the second renderer found its programs under the same names and added
    // none.
    EXPECT_EQ(files_in(programs), 3u);
}

TEST_F(ProgramCacheTest, TheSecondProgramComesFromTheFileAndOtherSourcesGetOneOfTheirOwn) {
    const gl::ProgramCache cache(folder.path());
    ASSERT_TRUE(cache.enabled());
    const gl::GlProgram compiled = mesh_program(cache);
    ASSERT_TRUE(compiled.ok()) << compiled.error();
    EXPECT_FALSE(compiled.from_cache());
    const gl::GlProgram loaded = mesh_program(cache);
    ASSERT_TRUE(loaded.ok());
    EXPECT_TRUE(loaded.from_cache());
    // Equal locations show that uniforms are looked up in a loaded program just as in a compiled
    // one.
    EXPECT_EQ(loaded.uniform("u_rim"), compiled.uniform("u_rim"));

    const gl::GlProgram other(false, gl::shaders::effect_vertex, gl::shaders::effect_fragment, &cache);
    EXPECT_FALSE(other.from_cache());
    // The file's name comes from the complete sources, prefix included, vertex before fragment.
    EXPECT_NE(cache.file_for(gl::shader_prefix(false) + std::string(gl::shaders::effect_vertex),
                             gl::shader_prefix(false) + std::string(gl::shaders::effect_fragment)),
              cache.file_for(gl::shader_prefix(false) + std::string(gl::shaders::mesh_vertex),
                             gl::shader_prefix(false) + std::string(gl::shaders::mesh_fragment)));
    EXPECT_EQ(files_in(folder.path()), 2u);
}

TEST_F(ProgramCacheTest, ADamagedOrForeignFileIsCompiledOverAndWrittenAnew) {
    const gl::ProgramCache cache(folder.path());
    const auto file = cache.file_for(gl::shader_prefix(false) + std::string(gl::shaders::mesh_vertex),
                                     gl::shader_prefix(false) + std::string(gl::shaders::mesh_fragment));
    // This build writes the file whose first 8 bytes are read below. Put in front of junk, that
    // genuine header gets the damage past a check of the header alone and on to the driver.
    ASSERT_TRUE(mesh_program(cache).ok());
    std::string header(8, '\0');
    std::ifstream(file, std::ios::binary).read(header.data(), 8);
    // The last entry gives its length of 8 explicitly, since its header holds zero bytes and a
    // plain C string would end at the first of them.
    const std::string damages[] = {
        "VP",                                         // too short for a header
        header + std::string(64, 'x'),                // this driver's format over bytes it did not make
        std::string("VPB1\x01\x00\x00\x00", 8) + "y", // a format this driver does not take
    };
    for (const std::string& damage : damages) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damage;
        const gl::GlProgram program = mesh_program(cache);
        ASSERT_TRUE(program.ok()) << program.error();
        EXPECT_FALSE(program.from_cache());
        // The damages are 2, 72 and 9 bytes long, so a larger file means a full program was
        // written over them. The build after it then has to load that file.
        EXPECT_GT(std::filesystem::file_size(file), damage.size());
        EXPECT_TRUE(mesh_program(cache).from_cache()) << "written anew";
    }
    // Offering GL a binary format it does not support raises an error, which must not be left
    // behind for later calls to find.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ProgramCacheTest, WithoutAFolderNothingIsKept) {
    const gl::ProgramCache cache({});
    EXPECT_FALSE(cache.enabled());
    // With the cache disabled both builds compile: the second one finds nothing kept from the
    // first.
    const gl::GlProgram program = mesh_program(cache);
    EXPECT_TRUE(program.ok());
    EXPECT_FALSE(mesh_program(cache).from_cache());
    EXPECT_EQ(files_in(folder.path()), 0u);
}

} // namespace
} // namespace vorla::test
