/*
 * Checks the JSON text that event_json and json_number produce for analytics events. Exact strings
 * are compared where order and number spelling matter; after that a JSON parser and strtof confirm
 * that the text is valid and that no bits of a float are lost. Names run from plain words through
 * quotes and control characters to bytes that are not UTF-8.
 */
#include "platform/analytics/event_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>

namespace vorla::test {
using namespace vorla::platform;
namespace {

TEST(AnalyticsEventJson, GameEventsReadAsTheGameSendsThem) {
    EXPECT_EQ(event_json({{"Starts", 1.0f}}), R"({"Starts":1})");
    EXPECT_EQ(event_json({{"Session End", 1.0f}, {"Session Duration", 12.5f}}),
              R"({"Session End":1,"Session Duration":12.5})");
    EXPECT_EQ(
        event_json(
            {{"Fails", 1.0f}, {"Fail Duration", 123456.79f}, {"Fail Score", 120.0f}, {"Fail Reason - Time Out", 1.0f}}),
        R"({"Fails":1,"Fail Duration":123456.79,"Fail Score":120,"Fail Reason - Time Out":1})");
    EXPECT_EQ(event_json({}), "{}");
}

TEST(AnalyticsEventJson, KeepsTheListsOrderAndRepeatedNames) {
    // Compared as text because a parsed object would hold a single "b" and could not show the
    // order.
    EXPECT_EQ(event_json({{"b", 1.0f}, {"a", 2.0f}, {"b", 3.0f}}), R"({"b":1,"a":2,"b":3})");
}

TEST(AnalyticsEventJson, NumbersAreTheShortestTextOfTheFloat) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 1.4e-45f is the smallest float above zero, and one digit is enough to read it back, hence
    // "1e-45". JSON has no spelling for NaN or infinity, so those become null.
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {1.0f, "1"},
        {12.5f, "12.5"},
        {0.1f, "0.1"},
        {123456.79f, "123456.79"},
        {-2.5f, "-2.5"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {16777216.0f, "16777216"},
        {1e30f, "1e+30"},
        {1e-30f, "1e-30"},
        {3.4028235e38f, "3.4028235e+38"},
        {1.4e-45f, "1e-45"},
        {1e-5f, "1e-05"},
        {nan, "null"},
        {inf, "null"},
        {-inf, "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_number(c.value), c.text) << "for " << c.value;
    }
}

TEST(AnalyticsEventJson, EveryFloatReadsBackBitForBitAsValidJson) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::uint32_t> bits;
    for (int i = 0; i < 20000; ++i) {
        const float value = std::bit_cast<float>(bits(random));
        // NaN and infinity are written as null, which cannot be read back as a number.
        if (!std::isfinite(value)) continue;
        const std::string text = json_number(value);
        ASSERT_TRUE(nlohmann::json::accept(text)) << text;
        // Comparing bits tells -0 from 0, which compare equal as floats.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(std::strtof(text.c_str(), nullptr)), std::bit_cast<std::uint32_t>(value))
            << text;
    }
}

TEST(AnalyticsEventJson, AnyNameBecomesValidJson) {
    EXPECT_EQ(event_json({{"say \"hi\" \\ now", 1.0f}}), R"({"say \"hi\" \\ now":1})");
    // The second name passes its length, 9, because a plain literal would end at the NUL. The
    // third is split in two because the hex escape would otherwise swallow the "be" that follows.
    const EventParams params = {
        {"line\nbreak\ttab", 1.0f},
        {std::string("nul\0here\x01", 9), 2.0f},
        {"Fail Reason - Zeit \xC3\xBC"
         "berschritten",
         3.0f},
    };
    // ordered_json keeps the members as written; the default json type sorts them, and the walk
    // beside params would no longer line up.
    const auto parsed = nlohmann::ordered_json::parse(event_json(params));
    ASSERT_EQ(parsed.size(), params.size());
    auto member = parsed.begin();
    for (const auto& [name, value] : params) {
        EXPECT_EQ(member.key(), name);
        EXPECT_EQ(member.value().get<float>(), value);
        ++member;
    }
}

TEST(AnalyticsEventJson, BytesThatAreNotUtf8AreReplacedNotRefused) {
    const std::string text = event_json({{"bad \xFF\xFE byte", 1.0f}});
    ASSERT_TRUE(nlohmann::json::accept(text));
    // The two bad bytes give two replacement characters, not one for the pair.
    EXPECT_EQ(nlohmann::json::parse(text).begin().key(), "bad \xEF\xBF\xBD\xEF\xBF\xBD byte");
}

} // namespace
} // namespace vorla::test
