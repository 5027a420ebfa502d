/*
 * Reads trace values and events back as integers, text or JSON. An event carries either a ready
 * JSON document or a list of keyed fields; lookups and the conversion use the document when there
 * is one and scan the fields otherwise. A missing key yields the caller's fallback or an empty
 * view, not an error.
 */
#include "platform/core/trace.h"

#include <algorithm>

namespace vorla::platform {

namespace {
template <typename T>
nlohmann::json list(std::span<const T> numbers) {
    // Starting from an explicit array makes an empty span come out as [] and not null.
    nlohmann::json array = nlohmann::json::array();
    for (T n : numbers) array.push_back(n);
    return array;
}
} // namespace

// Reals lose their fraction (2.9 gives 2, -2.9 gives -2); flags, text, lists and null give the
// fallback.
std::int64_t TraceValue::integer(std::int64_t fallback) const {
    switch (kind_) {
    case Kind::Integer: return integer_;
    case Kind::Unsigned: return static_cast<std::int64_t>(unsigned_);
    case Kind::Real: return static_cast<std::int64_t>(real_);
    default: return fallback;
    }
}

// The same JSON the value would have made given to nlohmann::json directly, so a trace file
// reads the same whichever way its events were given.
nlohmann::json TraceValue::json() const {
    switch (kind_) {
    case Kind::Null: return nullptr;
    case Kind::Flag: return flag_;
    case Kind::Integer: return integer_;
    case Kind::Unsigned: return unsigned_;
    case Kind::Real: return real_;
    case Kind::Text: return text_;
    case Kind::Integers: return list(integers_);
    case Kind::Reals: return list(reals_);
    }
    return nullptr;
}

std::int64_t TraceEvent::integer(std::string_view key, std::int64_t fallback) const {
    if (json_) {
        if (!json_->is_object()) return fallback;
        const auto it = json_->find(key);
        return it != json_->end() && it->is_number() ? it->get<std::int64_t>() : fallback;
    }
    // The first match wins, as in json(), so lookup and output agree on a repeated key.
    const auto it = std::find_if(fields_.begin(), fields_.end(), [&](const TraceField& f) { return f.key == key; });
    return it == fields_.end() ? fallback : it->value.integer(fallback);
}

// In the document case the view points into the event's own JSON string, so it must not outlive
// that.
std::string_view TraceEvent::text(std::string_view key) const {
    if (json_) {
        if (!json_->is_object()) return {};
        const auto it = json_->find(key);
        return it != json_->end() && it->is_string() ? std::string_view(it->get_ref<const std::string&>())
                                                     : std::string_view();
    }
    const auto it = std::find_if(fields_.begin(), fields_.end(), [&](const TraceField& f) { return f.key == key; });
    return it == fields_.end() ? std::string_view() : it->value.text();
}

// As a braced list given to nlohmann::json: the first of two fields with one key is kept.
nlohmann::json TraceEvent::json() const {
    if (json_) return *json_;
    // An event without fields becomes null, not {}.
    if (fields_.empty()) return nullptr;
    nlohmann::json object = nlohmann::json::object();
    for (const TraceField& field : fields_) object.emplace(field.key, field.value.json());
    return object;
}

} // namespace vorla::platform
