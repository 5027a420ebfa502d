#pragma once
#include <nlohmann/json.hpp>

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace vorla::platform {

// One field's value, as plain data: the JSON a trace writes is built from it only when some
// output or listener wants JSON. Text and lists point at the caller's data, which outlives the
// record() call they are made for.
class TraceValue {
public:
    enum class Kind : std::uint8_t { Null, Flag, Integer, Unsigned, Real, Text, Integers, Reals };

    TraceValue(std::nullptr_t) {}
    TraceValue(bool flag) : kind_(Kind::Flag), flag_(flag) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) TraceValue(T number) {
        if constexpr (std::is_signed_v<T>) {
            kind_ = Kind::Integer;
            integer_ = number;
        } else {
            kind_ = Kind::Unsigned;
            unsigned_ = number;
        }
    }
    TraceValue(double number) : kind_(Kind::Real), real_(number) {}
    TraceValue(float number) : kind_(Kind::Real), real_(number) {}
    TraceValue(std::string_view text) : kind_(Kind::Text), text_(text) {}
    TraceValue(const char* text) : kind_(Kind::Text), text_(text) {}
    TraceValue(const std::string& text) : kind_(Kind::Text), text_(text) {}
    template <std::size_t N>
    TraceValue(const std::array<int, N>& numbers) : kind_(Kind::Integers), integers_(numbers) {}
    template <std::size_t N>
    TraceValue(const std::array<double, N>& numbers) : kind_(Kind::Reals), reals_(numbers) {}

    Kind kind() const { return kind_; }
    // A number as a whole number (a real one cut toward zero), else `fallback`.
    std::int64_t integer(std::int64_t fallback) const;
    // Text, else empty.
    std::string_view text() const { return kind_ == Kind::Text ? text_ : std::string_view(); }
    nlohmann::json json() const;

private:
    Kind kind_ = Kind::Null;
    union {
        bool flag_;
        std::int64_t integer_;
        std::uint64_t unsigned_;
        double real_ = 0;
    };
    std::string_view text_;
    std::span<const int> integers_;
    std::span<const double> reals_;
};

struct TraceField {
    std::string_view key;
    TraceValue value;
};
using TraceFields = std::initializer_list<TraceField>;

// One event as it is recorded: its name and its fields, given as plain values or as JSON.
// A view: valid for the record() call it is handed to.
class TraceEvent {
public:
    TraceEvent(std::string_view name, TraceFields fields) : name_(name), fields_(fields.begin(), fields.size()) {}
    TraceEvent(std::string_view name, const nlohmann::json& fields) : name_(name), json_(&fields) {}

    std::string_view name() const { return name_; }
    // A field that is a number, as a whole number; `fallback` when it is missing or no number.
    std::int64_t integer(std::string_view key, std::int64_t fallback = 0) const;
    // A field that is text; empty when it is missing or not text.
    std::string_view text(std::string_view key) const;
    // The fields as one JSON object (null when there are none), as the event was given them.
    nlohmann::json json() const;

private:
    std::string_view name_;
    std::span<const TraceField> fields_;
    const nlohmann::json* json_ = nullptr;
};

// What happened during a run, one event at a time. The headless backend writes each event
// as one JSON line with "t" (game seconds) and "ev" added; other backends keep no trace.
// Hot events give their fields as plain values; those with nested or built-up fields as JSON.
class Trace {
public:
    virtual ~Trace() = default;
    virtual void record(std::string_view ev, nlohmann::json fields) = 0;
    void record(std::string_view ev, TraceFields fields) { record_event(TraceEvent(ev, fields)); }
    // A trace that keeps events as JSON need not override this; one that may keep nothing does,
    // so that no JSON is built for nothing.
    virtual void record_event(const TraceEvent& event) { record(event.name(), event.json()); }
};

class NullTrace final : public Trace {
public:
    using Trace::record;
    void record(std::string_view, nlohmann::json) override {}
    void record_event(const TraceEvent&) override {}
};

} // namespace vorla::platform
