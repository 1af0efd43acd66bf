/*
 * Builds the tweet address from a host used as given and two values escaped byte by byte.
 */
#include "game/ui/title/tweet_url.h"

namespace game {

std::string EscapeURL(std::string_view text) {
    static constexpr std::string_view RESERVED = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    // Three characters per byte is the worst case, so appending never needs to grow the string.
    out.reserve(text.size() * 3);
    for (char ch : text) {
        // A plain char may be negative; as unsigned, the byte 0xE3 gives the table indexes 14 and
        // 3, so "%e3".
        const auto byte = static_cast<unsigned char>(ch);
        if (byte == ' ') {
            out += '+';
        } else if (byte < 32 || byte > 126 || RESERVED.find(ch) != std::string_view::npos) {
            out += '%';
            out += HEX[byte >> 4];
            out += HEX[byte & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

std::string TweetIntentURL(std::string_view host, std::string_view text,
                           std::string_view hashtags) {
    return std::string(host) + "/intent/tweet?text=" + EscapeURL(text) +
           "&hashtags=" + EscapeURL(hashtags);
}

}  // namespace game
