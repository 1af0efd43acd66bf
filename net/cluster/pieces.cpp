/*
 * Writes and reads byte strings as length-prefixed pieces, which can hold any bytes because the
 * length, not a delimiter, ends them.
 */
#include "net/cluster/pieces.h"

namespace net::cluster {

void Put(std::string& out, std::string_view piece) {
    out += std::to_string(piece.size());
    out += ':';
    out += piece;
}

bool Take(std::string_view& in, std::string_view& piece) {
    const auto colon = in.find(':');
    // At most 9 digits, so n stays below 1000000000 and cannot overflow.
    if (colon == std::string_view::npos || colon == 0 || colon > 9) return false;
    std::size_t n = 0;
    for (std::size_t i = 0; i < colon; ++i) {
        if (in[i] < '0' || in[i] > '9') return false;
        n = n * 10 + static_cast<std::size_t>(in[i] - '0');
    }
    if (in.size() - colon - 1 < n) return false;
    piece = in.substr(colon + 1, n);
    in.remove_prefix(colon + 1 + n);
    return true;
}

bool ToNumber(std::string_view s, std::uint64_t& out) {
    // Nineteen digits reach at most 9999999999999999999, which still fits in 64 bits.
    if (s.empty() || s.size() > 19) return false;
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

}  // namespace net::cluster
