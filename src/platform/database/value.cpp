/*
 * Gives values their display text and their sort order. Ordering goes by kind first and looks at
 * contents only when both kinds rank alike. The code switches on the variant's index, so
 * reordering the alternatives of Value would break it.
 */
#include "platform/database/value.h"

#include <fmt/format.h>

namespace vorla::platform::database {
namespace {

// Rank of each kind in the tree's ordering; integers and reals share one rank.
int kind_rank(const Value& value) {
    switch (value.index()) {
    case 0: return 0;
    // Each boolean has a rank of its own, so equal ranks below 3 mean equal values and
    // compare_values can end with 0.
    case 1: return std::get<bool>(value) ? 2 : 1;
    case 2:
    case 3: return 3;
    default: return 4;
    }
}

template <typename T>
int sign(T x) {
    return x < T{} ? -1 : (T{} < x ? 1 : 0);
}

int compare_numbers(const Value& a, const Value& b) {
    // Two integers compare exactly; a real on either side compares as reals.
    if (a.index() == 2 && b.index() == 2)
        return std::get<std::int64_t>(a) < std::get<std::int64_t>(b)
                   ? -1
                   : (std::get<std::int64_t>(b) < std::get<std::int64_t>(a) ? 1 : 0);
    auto as_double = [](const Value& v) {
        return v.index() == 2 ? static_cast<double>(std::get<std::int64_t>(v)) : std::get<double>(v);
    };
    // Equal infinities subtract to NaN, for which sign gives 0, so they still compare equal.
    return sign(as_double(a) - as_double(b));
}

} // namespace

std::string to_text(const Value& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return fmt::format("{}", d); }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visitor{}, value);
}

int compare_values(const Value& a, const Value& b) {
    int ra = kind_rank(a), rb = kind_rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 3) return compare_numbers(a, b);
    // The bytes compare as unsigned, so "Z" sorts before "a" and a non-ASCII letter after both.
    if (ra == 4) return sign(std::get<std::string>(a).compare(std::get<std::string>(b)));
    return 0;
}

} // namespace vorla::platform::database
