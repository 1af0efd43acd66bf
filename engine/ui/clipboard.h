#pragma once
// The system clipboard as the interface controls see it. The platform layer provides the real
// one; MemoryClipboard serves headless runs and tests.

#include <string>

namespace engine::ui {

class IClipboard {
public:
    virtual ~IClipboard() = default;
    virtual std::string GetText() = 0;
    virtual void SetText(const std::string& utf8) = 0;
};

class MemoryClipboard : public IClipboard {
public:
    std::string GetText() override { return text_; }
    void SetText(const std::string& utf8) override { text_ = utf8; }

private:
    std::string text_;
};

}  // namespace engine::ui
