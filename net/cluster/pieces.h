#pragma once
// Length-prefixed pieces ("5:hello"): the byte strings a node writes to Redis are made of them.

#include <cstdint>
#include <string>
#include <string_view>

namespace net::cluster {

void Put(std::string& out, std::string_view piece);
// The next piece of `in`, which moves past it; false (nothing taken) when `in` does not start
// with a whole piece.
bool Take(std::string_view& in, std::string_view& piece);
// A decimal number of at most 19 digits, nothing else.
bool ToNumber(std::string_view s, std::uint64_t& out);

}  // namespace net::cluster
