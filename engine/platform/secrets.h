#pragma once
// Secrets (the weather key) known to the platform layer: masked in every log line and in every
// text the platform hands out that could echo them, such as a web request's error text.

#include <string>
#include <string_view>

namespace engine::Secrets {

// Registers a secret process-wide; also masks it in the log. Empty texts are ignored.
void Add(std::string secret);
// The text with every registered secret replaced by "***".
std::string Mask(std::string_view text);
// Forgets the secrets here and in the log (tests).
void Clear();

}  // namespace engine::Secrets
