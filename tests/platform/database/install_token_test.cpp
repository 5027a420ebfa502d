/*
 * Checks that install_token makes a token of 64 lowercase hexadecimal digits, keeps it in the
 * settings store it is given and returns the same one from then on. Two SQLite files in one
 * temporary folder play the part of two installs.
 */
#include "support/temp_dir.h"

#include "platform/core/log.h"
#include "platform/core/settings_store.h"
#include "platform/database/database_client.h"

#include <gtest/gtest.h>

namespace vorla::test {
using namespace vorla::platform;
using namespace vorla::platform::database;
namespace {

TEST(InstallToken, IsMadeOnceKeptInTheSettingsAndDiffersBetweenInstalls) {
    test::TempDir dir;
    NullLog log;
    auto settings = open_sqlite_settings(dir / "a.settings", log);
    auto token = install_token(*settings);
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(install_token(*settings), token);
    // Opens the file a second time while the first store is still open, so the token must already
    // be readable through another store.
    EXPECT_EQ(open_sqlite_settings(dir / "a.settings", log)->get_string("usertoken"), token);

    auto other = open_sqlite_settings(dir / "b.settings", log);
    EXPECT_NE(install_token(*other), token);
}

} // namespace
} // namespace vorla::test
