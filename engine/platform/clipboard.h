#pragma once
// The clipboard: plain text in and out. MemoryClipboard keeps it in memory (headless runs and
// tests); the window backend supplies one that talks to the desktop.

#include <string>
#include <string_view>

namespace engine {

class IClipboard {
public:
    virtual ~IClipboard() = default;
    virtual std::string GetText() const = 0;
    virtual void SetText(std::string_view text) = 0;
};

class MemoryClipboard : public IClipboard {
public:
    std::string GetText() const override { return text_; }
    void SetText(std::string_view text) override { text_ = text; }

private:
    std::string text_;
};

}  // namespace engine
