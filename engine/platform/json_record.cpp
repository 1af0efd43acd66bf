/*
 * Backs the record templates with two plain helpers: one parses text without exceptions and yields
 * nothing on failure, the other strips outer whitespace, so a number held in a string such as " 12
 * " still converts.
 */
#include "engine/platform/json_record.h"

#include "engine/core/log.h"

namespace engine::json {

namespace detail {
std::string_view Trim(std::string_view text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}
}  // namespace detail

std::optional<Json> Parse(std::string_view text, std::string_view what) {
    Json doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) {
        Log::Warning(std::string(what) + " is not valid JSON; nothing read");
        return std::nullopt;
    }
    return doc;
}

}  // namespace engine::json
