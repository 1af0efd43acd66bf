#pragma once
// Records filled from JSON by field name, forgiving the way web services are: a key the
// record does not name is ignored, a key the answer lacks leaves the field as it was, and a
// value of a near type is converted (a number where a string is expected and the other way
// round, as the weather service does with "cod").
//
//   struct Coord { float lon = 0, lat = 0; };
//   YOMIBI_JSON_RECORD(Coord, lon, lat)      // at namespace scope, next to the type
//   Coord c;
//   if (engine::json::FromText(text, c)) ...

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace engine::json {

using Json = nlohmann::json;

// The parsed document, or nothing (logged with `what`) when the text is not JSON.
std::optional<Json> Parse(std::string_view text, std::string_view what = "JSON text");

namespace detail {
std::string_view Trim(std::string_view text);
}

// Each Read fills `out` from `value` when it can and answers whether it did.
inline bool Read(const Json& value, std::string& out) {
    if (value.is_string())
        out = value.get<std::string>();
    else if (value.is_number() || value.is_boolean())
        out = value.dump();
    else
        return false;
    return true;
}

inline bool Read(const Json& value, bool& out) {
    if (value.is_boolean())
        out = value.get<bool>();
    else if (value.is_number())
        out = value.get<double>() != 0;
    else if (value.is_string() && value.get<std::string>() == "true")
        out = true;
    else if (value.is_string() && value.get<std::string>() == "false")
        out = false;
    else
        return false;
    return true;
}

template <class T>
requires(std::is_floating_point_v<T>) bool Read(const Json& value, T& out) {
    if (value.is_number()) {
        out = value.get<T>();
        return true;
    }
    if (!value.is_string()) return false;
    auto text = detail::Trim(value.get_ref<const std::string&>());
    double parsed = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    out = static_cast<T>(parsed);
    return true;
}

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) bool Read(const Json& value, T& out) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            auto v = value.get<uint64_t>();
            if (v > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
            out = static_cast<T>(v);
            return true;
        }
        auto v = value.get<int64_t>();
        if (!std::in_range<T>(v)) return false;
        out = static_cast<T>(v);
        return true;
    }
    if (value.is_number_float()) {  // truncated toward zero, like a cast
        double v = std::trunc(value.get<double>());
        if (!std::isfinite(v) || v < static_cast<double>(std::numeric_limits<T>::min()) ||
            v > static_cast<double>(std::numeric_limits<T>::max()))
            return false;
        out = static_cast<T>(v);
        return true;
    }
    if (!value.is_string()) return false;
    auto text = detail::Trim(value.get_ref<const std::string&>());
    T parsed{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    out = parsed;
    return true;
}

template <class T>
bool Read(const Json& value, std::vector<T>& out);
template <class T>
bool Read(const Json& value, std::optional<T>& out);

// A record: any type with a FromJson(const Json&, T&) found next to it (YOMIBI_JSON_RECORD).
template <class T>
requires requires(const Json& j, T& t) {
    FromJson(j, t);
}
bool Read(const Json& value, T& out) {
    if (!value.is_object()) return false;
    FromJson(value, out);
    return true;
}

// An array fills the vector; elements that cannot be read keep their default value.
template <class T>
bool Read(const Json& value, std::vector<T>& out) {
    if (!value.is_array()) return false;
    out.clear();
    out.reserve(value.size());
    for (const auto& element : value) {
        T item{};
        Read(element, item);
        out.push_back(std::move(item));
    }
    return true;
}

template <class T>
bool Read(const Json& value, std::optional<T>& out) {
    if (value.is_null()) {
        out.reset();
        return true;
    }
    T item{};
    if (!Read(value, item)) return false;
    out = std::move(item);
    return true;
}

// Fills `out` from object[key] when the key is there and its value fits; else leaves it.
template <class T>
bool Field(const Json& object, std::string_view key, T& out) {
    if (!object.is_object()) return false;
    auto it = object.find(key);
    return it != object.end() && Read(*it, out);
}

// Parses the text and fills the record; false (logged) when the text is no JSON object.
template <class T>
bool FromText(std::string_view text, T& out, std::string_view what = "JSON text") {
    auto doc = Parse(text, what);
    if (!doc) return false;
    if (!doc->is_object()) {
        Log::Warning(std::string(what) + " is not a JSON object; nothing read");
        return false;
    }
    return Read(*doc, out);
}

}  // namespace engine::json

#define YOMIBI_JSON_FIELD_(field) ::engine::json::Field(json_, #field, record_.field);
// Defines FromJson for a record type from its field names (up to 64 of them).
#define YOMIBI_JSON_RECORD(Type, ...)                                              \
    inline void FromJson(const ::engine::json::Json& json_, Type& record_) {       \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(YOMIBI_JSON_FIELD_, __VA_ARGS__)) \
    }
