// UTF-8 decoding of broken input and the encoder's round trip.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/utf8.h"

namespace engine {
namespace {

TEST(Utf8, DecodesEachMalformedByteAsOneReplacement) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u32string expected;
    };
    // After a bad byte, decoding goes on at the very next one, so a sequence cut short costs one
    // replacement for each of its bytes. In the last case the 0x41 is no continuation byte and
    // survives as "A". An overlong form must not decode to the slash it imitates.
    const Case cases[] = {
        {"ascii and kana", "a\xE3\x81\x82", U"a\u3042"},
        {"four bytes", "\xF0\x9F\x8E\x87", U"\U0001F387"},
        {"lone continuation", "\x80x", U"\uFFFDx"},
        {"cut at the end", "x\xE3\x81", U"x\uFFFD\uFFFD"},
        {"overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"bad continuation", "\xE3\x41\x82", U"\uFFFDA\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeUtf8(c.bytes), c.expected) << c.name;
}

TEST(Utf8, EncodesValidCodePointsBackAndReplacesTheRest) {
    // One code point for each encoded length, from one byte to four.
    const std::u32string text = U"x\u00E9\u3042\U0001F387";
    EXPECT_EQ(DecodeUtf8(EncodeUtf8(text)), text);
    // The first surrogate, and below it the first value past the Unicode range: neither can be
    // encoded, so both become U+FFFD.
    EXPECT_EQ(EncodeUtf8(char32_t{0xD800}), "\xEF\xBF\xBD");
    EXPECT_EQ(EncodeUtf8(char32_t{0x110000}), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace engine
