#pragma once
// UTF-8 encoding and decoding, shared by text drawing, text controls and the settings reader.

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point at `i` and advances past it. A malformed byte, an overlong form, a
// surrogate or a value past U+10FFFF yields U+FFFD and advances one byte.
char32_t DecodeUtf8At(std::string_view utf8, std::size_t& i);
std::u32string DecodeUtf8(std::string_view utf8);

// Surrogates and values past U+10FFFF are written as U+FFFD.
void AppendUtf8(std::string& out, char32_t codePoint);
std::string EncodeUtf8(char32_t codePoint);
std::string EncodeUtf8(std::u32string_view codePoints);

}  // namespace engine
