/*
 * Checks that is_safe_asset_name() judges names by whole path segments: ".." alone is refused,
 * while "a..b.png" passes, and empty segments, backslashes, colons and spaces are refused as well.
 */
#include "backend/gl/sprite_cache.h"

#include <gtest/gtest.h>

namespace vorla::test {
using namespace vorla::gl;
namespace {

TEST(SpriteNames, OnlyPlainRelativeNamesReachTheFileSystem) {
    for (const char* good : {"dot.png", "ui/finger.png", "fail-fell_2.png", "a..b.png"})
        EXPECT_TRUE(is_safe_asset_name(good)) << good;
    for (const char* bad : {"", "../secret.png", "ui/../../x.png", "/etc/passwd", "a//b.png", "a/./b.png", "ui/",
                            "a\\b.png", "c:x.png", "name with space.png", "..", "."})
        EXPECT_FALSE(is_safe_asset_name(bad)) << bad;
}

} // namespace
} // namespace vorla::test
