// The replay's binary form and its base64 text: what goes in comes out, and anything
// damaged, cut short or made up is refused with a reason instead of read.
#include "replay/replay.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vorla::replay {
namespace {

Replay sample() {
    Replay r;
    r.rules_version = 3;
    r.scene_hash = 0x0123456789abcdefULL;
    r.seed = 0xfedcba9876543210ULL;
    r.start_best = 1250;
    r.score = 1480;
    r.end_step = 9000;
    // Gaps of 0 (two in one step), the largest packed gap, the first that is not, and a long one.
    r.drags = {{0, 40},
               {0, -40},
               {3, 1},
               {4, -1},
               {7, 200},
               {5000, std::numeric_limits<std::int32_t>::min()},
               {5000, std::numeric_limits<std::int32_t>::max()},
               {9000, 0}};
    return r;
}

TEST(ReplayFormat, WhatIsWrittenIsReadBack) {
    for (const Replay& r : {sample(), Replay{}}) {
        EXPECT_EQ(decode(encode(r)), r);
        EXPECT_EQ(decode(from_base64(to_base64(encode(r)))), r);
    }
    Replay negative = sample();
    negative.start_best = -7;
    negative.score = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(decode(encode(negative)), negative);
}

TEST(ReplayFormat, ADragOfSmallMovesTakesOneByte) {
    Replay r;
    r.end_step = 10;
    const std::size_t empty = encode(r).size();
    r.drags = {{1, 15}, {2, -16}, {2, 0}}; // up to 15 quarters either way
    EXPECT_EQ(encode(r).size(), empty + 3);
}

TEST(ReplayFormat, DragsOutOfStepOrderAreNotWritten) {
    Replay r = sample();
    r.drags = {{5, 1}, {4, 1}};
    EXPECT_THROW(encode(r), std::invalid_argument);
}

// Decoding the text with one byte changed, cut at every length, or given made-up fields.
TEST(ReplayFormat, DamagedOrMadeUpBytesAreRefused) {
    const std::string good = encode(sample());
    for (std::size_t i = 0; i < good.size(); ++i) {
        std::string bad = good;
        bad[i] = static_cast<char>(bad[i] ^ 0x10);
        EXPECT_THROW(decode(bad), FormatError) << "byte " << i;
    }
    for (std::size_t n = 0; n < good.size(); ++n) EXPECT_THROW(decode(good.substr(0, n)), FormatError) << n;
    EXPECT_THROW(decode(good + "x"), FormatError);
}

// The standard CRC-32, written out here so made-up bodies carry a right check sum and the
// fields themselves must be refused.
std::uint32_t reference_crc32(std::string_view bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
    }
    return ~crc;
}

std::string with_check(std::string body) {
    const std::uint32_t crc = reference_crc32(body);
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<char>(crc >> (8 * i)));
    return body;
}

TEST(ReplayFormat, TheCheckSumIsTheStandardCrc32) {
    EXPECT_EQ(reference_crc32("123456789"), 0xcbf43926u);
    const std::string bytes = encode(sample());
    EXPECT_EQ(with_check(bytes.substr(0, bytes.size() - 4)), bytes);
}

std::string header(std::uint8_t layout = 1) {
    std::string h = "VRPL";
    h.push_back(static_cast<char>(layout));
    h.push_back(1);                 // rules version
    h.append(16, '\0');             // scene hash and seed
    h.append({'\0', '\0', '\x0a'}); // start best, score, end step 10
    return h;
}

TEST(ReplayFormat, FieldsThatCannotBeAreRefused) {
    // The frame itself reads, with no drags.
    EXPECT_EQ(decode(with_check(header() + '\0')).end_step, 10u);
    struct Case {
        const char* what;
        std::string body;
    };
    const Case cases[] = {
        {"unknown layout", header(2) + '\0'},
        {"more drags than bytes", header() + '\x05' + '\x04'},
        {"a drag after the end", header() + '\x01' + '\x03' + '\x0a'}, // gap 3 + 10 = step 13
        {"a padded varint", header() + '\x80' + '\x00'},
        {"a ten-byte varint", header() + std::string(9, '\xff') + '\x7f'},
        {"bytes after the drags", header() + '\0' + '\0'},
    };
    for (const Case& c : cases) EXPECT_THROW(decode(with_check(c.body)), FormatError) << c.what;
}

TEST(ReplayBase64, KnownTextsBothWays) {
    const std::pair<std::string, std::string> table[] = {{"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
                                                         {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe", "//4="}};
    for (const auto& [bytes, text] : table) {
        EXPECT_EQ(to_base64(bytes), text);
        EXPECT_EQ(from_base64(text), bytes);
    }
}

TEST(ReplayBase64, AnythingButTheOneSpellingIsRefused) {
    for (const char* bad : {"Zg", "Zg=", "Z===", "Zh==", "Zm9=", "Zm 9v", "Zm9v\n", "Zg==Zg==", "Zm-v", "Zm_v", "=Zm9"})
        EXPECT_THROW(from_base64(bad), FormatError) << bad;
}

} // namespace
} // namespace vorla::replay
