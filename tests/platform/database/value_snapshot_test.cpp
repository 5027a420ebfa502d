/*
 * Checks how database values and trees are read from JSON, compared, shown as text and put in
 * query order. Trees are built from short JSON texts with snapshot_from_json, which keeps members
 * in the order written; in_query_order then takes such a tree and gives back its children sorted
 * and cut to a limit.
 */
#include "platform/database/query_order.h"
#include "platform/database/snapshot.h"
#include "platform/database/value.h"
#include "platform/database/value_json.h"

#include <gtest/gtest.h>

namespace vorla::test {
using namespace vorla::platform::database;
namespace {

using Json = nlohmann::ordered_json;

TEST(Value, TextFormsAsTheGameShowsThem) {
    EXPECT_EQ(to_text(Value{}), "");
    EXPECT_EQ(to_text(Value{true}), "true");
    EXPECT_EQ(to_text(Value{std::int64_t{-57}}), "-57");
    EXPECT_EQ(to_text(Value{2.5}), "2.5");
    // A text comes out without quotes, so the result does not tell the text "7" from the number 7.
    EXPECT_EQ(to_text(Value{std::string("7")}), "7");
}

TEST(Value, TreeOrderPutsNullFirstThenBooleansNumbersAndTexts) {
    // Integers and fractions are mixed on purpose: -3, -2.5 and 2 must sort by value and not by
    // kind. "A" comes before "a" because its character code is lower.
    const std::vector<Value> ascending = {Value{},
                                          Value{false},
                                          Value{true},
                                          Value{std::int64_t{-3}},
                                          Value{-2.5},
                                          Value{std::int64_t{2}},
                                          Value{std::string("A")},
                                          Value{std::string("a")}};
    // Compares every pair in both directions and each value with itself, so the signs must agree
    // when the arguments are swapped.
    for (std::size_t i = 0; i < ascending.size(); ++i)
        for (std::size_t j = 0; j < ascending.size(); ++j)
            EXPECT_EQ(compare_values(ascending[i], ascending[j]), i < j ? -1 : (i > j ? 1 : 0)) << i << " " << j;
    // Values of different kinds can still be equal in tree order.
    EXPECT_EQ(compare_values(Value{std::int64_t{2}}, Value{2.0}), 0);
}

TEST(Value, JsonNumbersComeBackWithTheirKind) {
    EXPECT_EQ(scalar_from_json(Json::parse("0")), Value{std::int64_t{0}});
    EXPECT_EQ(scalar_from_json(Json::parse("-2147483648")), Value{std::int64_t{-2147483648LL}});
    EXPECT_EQ(scalar_from_json(Json::parse("1.5")), Value{1.5});
    // An object is not a scalar, so it reads as the null value.
    EXPECT_EQ(scalar_from_json(Json::parse("{}")), Value{});
    EXPECT_EQ(to_json(Value{std::string("x")}), Json("x"));
}

TEST(Snapshot, KeepsTheOrderOfTheTextAndReadsAbsentChildrenAsNull) {
    // Relies on Json being ordered_json; the library's default json type sorts its keys and would
    // put "a" first.
    auto s = snapshot_from_json("Users", Json::parse(R"({"b":{"Score":1},"a":{"Score":2,"Name":"A"}})"));
    ASSERT_EQ(s.children().size(), 2u);
    EXPECT_EQ(s.children()[0].key(), "b");
    EXPECT_EQ(s.children()[1].key(), "a");
    EXPECT_FALSE(s.children()[0].has_child("Name"));
    // An absent child is still a snapshot that carries the key asked for; only exists tells it
    // apart.
    EXPECT_EQ(s.children()[0].child("Name").key(), "Name");
    EXPECT_FALSE(s.children()[0].child("Name").exists());
    EXPECT_TRUE(s.children()[1].has_child("Name"));
    EXPECT_FALSE(snapshot_from_json("x", Json(nullptr)).exists());
    // Array elements become children whose keys are their positions as text.
    EXPECT_EQ(snapshot_from_json("x", Json::parse("[5]")).child("0").value(), Value{std::int64_t{5}});
}

TEST(QueryOrder, ReordersAnUnorderedReplyByTheChildThenKeyAndCutsToTheLimit) {
    // As a server that returns a plain, unordered object might.
    auto reply = snapshot_from_json("Users", Json::parse(R"({
        "k5": {"Score": -1}, "k2": {"Score": -9}, "k4": {"Score": -9},
        "k1": {"Name": "no score"}, "k3": {"Score": 0}, "k0": {"Score": -9.5}})"));
    // k1 has no Score and so sorts first as null, then k0 with -9.5. k2 and k4 tie at -9 and fall
    // back to key order, and the limit of 4 cuts off k5 and k3.
    auto ordered = in_query_order(reply, ChildQuery{"Score", 4});
    std::vector<std::string> keys;
    for (const auto& c : ordered.children()) keys.push_back(c.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"k1", "k0", "k2", "k4"}));
    EXPECT_EQ(in_query_order(reply, ChildQuery{"Score", std::nullopt}).children().size(), 6u);
}

} // namespace
} // namespace vorla::test
