// The pictures folder as the desktop names it, else ~/Pictures.
#include "platform/media/pictures_folder.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace vorla {
namespace {

// Makes a lookup over a fixed map, so the results do not depend on the machine's own environment.
// The returned function owns the map, and a name that is not in it gives nullopt, as an unset
// variable would.
platform::EnvironmentLookup environment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const char* name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

TEST(PicturesFolder, ComesFromUserDirsElseThePicturesFolderInHome) {
    test::ScratchFolder config;
    const std::string home = "/home/player";
    struct Case {
        const char* dirs; // user-dirs.dirs, or null for none
        std::optional<std::filesystem::path> folder;
    };
    // $HOME at the start of a quoted value is replaced by the home folder, and an absolute path is
    // taken as it stands. Comment lines and other keys are passed over, and what cannot be used
    // ends at Pictures in the home folder.
    const Case cases[] = {
        {nullptr, home + "/Pictures"},
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", home + "/Bilder"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"/srv/shots\"\n", "/srv/shots"},
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", home + "/Pictures"},        // no folder of its own: the fallback
        {"XDG_PICTURES_DIR=\"relative/path\"\n", home + "/Pictures"}, // not valid there
        {"XDG_PICTURES_DIR=$HOME/Unquoted\n", home + "/Pictures"},
    };
    for (const Case& c : cases) {
        // Clears what the previous case wrote; removing a file that does not exist is not an
        // error.
        std::filesystem::remove(config / "user-dirs.dirs");
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before it is read.
        if (c.dirs) std::ofstream(config / "user-dirs.dirs") << c.dirs;
        EXPECT_EQ(platform::pictures_folder(environment({{"HOME", home}, {"XDG_CONFIG_HOME", config.path().string()}})),
                  c.folder)
            << (c.dirs ? c.dirs : "no user-dirs.dirs");
    }
}

TEST(PicturesFolder, UserDirsAreReadFromDotConfigByDefaultAndNothingWithoutAHome) {
    test::ScratchFolder home;
    std::filesystem::create_directories(home / ".config");
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n";
    // XDG_CONFIG_HOME is left unset, which sends the search to .config under HOME.
    EXPECT_EQ(platform::pictures_folder(environment({{"HOME", home.path().string()}})), home / "Fotos");
    EXPECT_EQ(platform::pictures_folder(environment({})), std::nullopt);
}

} // namespace
} // namespace vorla
