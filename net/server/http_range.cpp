/*
 * Reads a Range header into a first byte and a length, and formats the matching Content-Range
 * value. Text that does not parse gives a Whole answer, while a well-formed range that holds no
 * byte of the file gives Unsatisfiable. A Partial answer always has a length of at least 1 and
 * stays within the file.
 */
#include "net/server/http_range.h"

#include <optional>

namespace net {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Decimal digits only; nothing for an empty or overflowing number.
std::optional<std::uint64_t> Number(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since unsigned arithmetic would wrap silently and a huge
        // number would look like a small one.
        if (v > (UINT64_MAX - digit) / 10) return std::nullopt;
        v = v * 10 + digit;
    }
    return v;
}

}  // namespace

ByteRangeAnswer ParseByteRange(std::string_view header, std::uint64_t size) {
    ByteRangeAnswer whole;
    header = Trim(header);
    constexpr std::string_view unit = "bytes=";
    if (header.size() <= unit.size() || header.substr(0, unit.size()) != unit) return whole;
    const std::string_view rangeSet = Trim(header.substr(unit.size()));
    const auto dash = rangeSet.find('-');
    if (dash == std::string_view::npos || rangeSet.find(',') != std::string_view::npos)
        return whole;
    const std::string_view firstText = Trim(rangeSet.substr(0, dash)),
                           lastText = Trim(rangeSet.substr(dash + 1));

    ByteRangeAnswer answer;
    answer.Kind = ByteRangeAnswer::Partial;
    if (firstText.empty()) {  // the last N bytes
        const auto suffix = Number(lastText);
        if (!suffix) return whole;
        if (*suffix == 0 || size == 0) return {ByteRangeAnswer::Unsatisfiable, 0, 0};
        // For 1000 bytes "-500" gives First 500 and Length 500; for 100 bytes it is cut to the
        // whole file, First 0 and Length 100.
        answer.Length = std::min(*suffix, size);
        answer.First = size - answer.Length;
        return answer;
    }
    const auto first = Number(firstText);
    if (!first) return whole;
    // The default end for "100-" is the last byte. The size 0 case avoids wrapping and is turned
    // away below.
    std::uint64_t last = size == 0 ? 0 : size - 1;
    if (!lastText.empty()) {
        const auto given = Number(lastText);
        if (!given || *given < *first) return whole;
        last = std::min(last, *given);
    }
    // Past this test both the given end and the file's last byte are at or after first, so the
    // length cannot wrap. With size 0 every first fails here.
    if (*first >= size) return {ByteRangeAnswer::Unsatisfiable, 0, 0};
    answer.First = *first;
    // Both ends are inclusive, so "0-99" is 100 bytes.
    answer.Length = last - *first + 1;
    return answer;
}

std::string ContentRange(const ByteRangeAnswer& answer, std::uint64_t size) {
    if (answer.Kind != ByteRangeAnswer::Partial) return "bytes */" + std::to_string(size);
    return "bytes " + std::to_string(answer.First) + "-" +
           std::to_string(answer.First + answer.Length - 1) + "/" + std::to_string(size);
}

}  // namespace net
