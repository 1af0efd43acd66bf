#pragma once
// Addresses of the microblog's web intent page, escaped the way the title screen does it:
// the text as UTF-8 bytes, a space as "+", control bytes, bytes above 126 and the reserved
// characters @&;:<>=?"'/\!#%+$,{}|^[]` as "%" and two lowercase hex digits, all else as is.

#include <string>
#include <string_view>

namespace game {

std::string EscapeURL(std::string_view text);

// host + "/intent/tweet?text=" + escaped text + "&hashtags=" + escaped tags.
std::string TweetIntentURL(std::string_view host, std::string_view text, std::string_view hashtags);

}  // namespace game
