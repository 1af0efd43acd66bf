#pragma once
// UTF-8 helpers for text controls: lengths and cuts counted in UTF-16 code units, which is how
// the game counts characters in names (a character outside the basic plane counts two).

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/utf8.h"

namespace engine::ui {

// Length in UTF-16 code units.
int Utf16Length(std::string_view utf8);
// The longest prefix of at most `units` UTF-16 code units. A surrogate pair that would be split
// is left out whole, so the result is always valid UTF-8.
std::string Utf16Truncate(std::string_view utf8, int units);
// Number of code points.
int CodePointCount(std::string_view utf8);
// Removes the last code point (backspace).
std::string DropLastCodePoint(std::string_view utf8);

}  // namespace engine::ui
