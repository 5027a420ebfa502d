// The trace file reads the same whether an event's fields came as plain values or as JSON,
// and listeners of either kind see every event in the order they began listening.
#include "backend/headless/jsonl_trace.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace vorla::test {
using headless::JsonlTrace;
using platform::Trace;
using platform::TraceEvent;
namespace {

std::string line_of(const std::function<void(Trace&)>& record) {
    std::ostringstream out;
    // A fixed clock makes two recordings of the same event comparable as whole lines; its value
    // appears in them rounded to four decimals, as 1.2346.
    JsonlTrace trace(&out, [] { return 1.23456789; });
    record(trace);
    return out.str();
}

TEST(JsonlTrace, PlainFieldsWriteTheLineTheirJsonWould) {
    const std::array<int, 3> ids{4, -1, 0};
    const struct {
        const char* what;
        std::function<void(Trace&)> plain;
        nlohmann::json json;
    } cases[] = {
        {"numbers of each kind, keys out of order",
         [](Trace& t) {
             // The JSON object sorts its keys, so the plain form has to write a, m, u, z as well.
             // The unsigned value is the largest of 64 bits and would change if passed through a
             // signed integer or a double, and 0.1f has to print as the widened float, not as 0.1.
             t.record("e", {{"z", -7}, {"a", 0.1f}, {"m", 0.1}, {"u", std::size_t{18446744073709551615u}}});
         },
         {{"z", -7}, {"a", 0.1f}, {"m", 0.1}, {"u", std::size_t{18446744073709551615u}}}},
        {"flags, nothing and text",
         [](Trace& t) {
             const std::string s = "Spiked";
             t.record("e", {{"on", true}, {"off", false}, {"v", nullptr}, {"s", s}, {"c", "x\"y"}});
         },
         {{"on", true}, {"off", false}, {"v", nullptr}, {"s", "Spiked"}, {"c", "x\"y"}}},
        {"text that is not UTF-8",
         [](Trace& t) {
             // A lone 0xff byte is never valid UTF-8, and dump() with its default settings throws
             // on it, so both routes need the same way of replacing or dropping it.
             t.record("e", {{"s", "a\xff"}});
         },
         {{"s", "a\xff"}}},
        {"lists of numbers",
         [&](Trace& t) {
             t.record("e", {{"ids", ids}, {"ball", std::array{0.5, -1.25, 1e-3}}});
         },
         {{"ids", {4, -1, 0}}, {"ball", {0.5, -1.25, 1e-3}}}},
        {"a key given twice keeps the first",
         [](Trace& t) {
             t.record("e", {{"k", 1}, {"k", 2}});
         },
         {{"k", 1}}},
        {"no fields", [](Trace& t) { t.record("e", {}); }, nullptr},
    };
    for (const auto& c : cases) {
        const std::string plain = line_of(c.plain);
        EXPECT_EQ(plain, line_of([&](Trace& t) { t.record("e", c.json); })) << c.what;
        // Searching backwards from position 0 can match only at the start, so this is a test of
        // the prefix; it guards against both routes agreeing on a wrong line.
        EXPECT_EQ(plain.rfind("{\"t\":1.2346,\"ev\":\"e\"", 0), 0u) << c.what << ": " << plain;
    }
}

TEST(JsonlTrace, ListenersOfBothKindsSeeEveryEventInTheirOrder) {
    // With neither a stream nor a clock, events still have to reach the listeners.
    JsonlTrace trace(nullptr, nullptr);
    std::vector<std::string> heard;
    const auto typed = [&heard](const char* who) {
        return [&heard, who](const TraceEvent& e) {
            heard.push_back(std::string(who) + " " + std::string(e.name()) +
                            " row=" + std::to_string(e.integer("row", -1)) + " type=" + std::string(e.text("type")));
        };
    };
    trace.listen_events(typed("a"));
    const auto ticket = trace.listen([&](std::string_view ev, const nlohmann::json& f) {
        heard.push_back("json " + std::string(ev) + " " + f.dump());
    });
    // Added after the JSON listener to show that the two kinds share one order, not one list after
    // the other.
    trace.listen_events(typed("b"));
    trace.record("landing", {{"type", "Large"}, {"row", 7}});
    // Given as JSON: a real number reads as a whole one, a number is no text.
    trace.record("gameend", nlohmann::json{{"row", 9.5}, {"type", 3}});
    trace.unlisten(ticket);
    trace.record("hop", {{"row", "x"}});
    // For "gameend", 9.5 is cut to 9 and the number 3 gives empty text. For "hop", the text "x" is
    // no integer, so the fallback of -1 is returned, and the missing type reads as empty.
    EXPECT_EQ(heard, (std::vector<std::string>{"a landing row=7 type=Large", R"(json landing {"row":7,"type":"Large"})",
                                               "b landing row=7 type=Large",
                                               "a gameend row=9 type=", R"(json gameend {"row":9.5,"type":3})",
                                               "b gameend row=9 type=", "a hop row=-1 type=", "b hop row=-1 type="}));
}

} // namespace
} // namespace vorla::test
