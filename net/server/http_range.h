#pragma once
// The Range header of a file download, so an interrupted download can resume. One range of
// bytes is served; anything else (other units, several ranges, bad syntax) is ignored and the
// whole file goes out, as HTTP allows.

#include <cstdint>
#include <string>
#include <string_view>

namespace net {

struct ByteRangeAnswer {
    enum Kind { Whole, Partial, Unsatisfiable } Kind = Whole;
    std::uint64_t First = 0, Length = 0;  // for Partial
};

// `header`: the Range value ("bytes=0-99", "bytes=100-", "bytes=-500"); `size`: the file's.
ByteRangeAnswer ParseByteRange(std::string_view header, std::uint64_t size);

// "bytes 0-99/1234" for a Partial answer, "bytes */1234" for an Unsatisfiable one.
std::string ContentRange(const ByteRangeAnswer& answer, std::uint64_t size);

}  // namespace net
