#pragma once
// A reader for the small part of TOML the install config uses: [section] headers and
// `key = value` lines with basic "strings" (with escapes), 'literal strings', integers and
// booleans, plus # comments. Anything else is reported by line and skipped.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine::detail {

using TomlValue = std::variant<std::string, int64_t, bool>;

struct TomlDocument {
    // "section.key" (or "key" before any section) → value, in the order of the file.
    std::map<std::string, TomlValue> values;
    // "line 3: ..." for every line that was skipped.
    std::vector<std::string> errors;
};

TomlDocument ParseTomlSubset(std::string_view text);

}  // namespace engine::detail
