#pragma once
// Opening web addresses in the system browser. Only http:// and https:// addresses are
// opened; anything else (file:, javascript:, a bare path, an option-like text) is refused and
// logged, since the address may come from outside the game.

#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/process_launcher.h"

namespace engine {

// An absolute http or https address with a host and no spaces or control characters.
bool IsWebAddress(std::string_view url);

class IBrowser {
public:
    virtual ~IBrowser() = default;
    // False (logged) when the address is refused or could not be handed on.
    bool OpenURL(std::string_view url);
    virtual void Poll() {}

protected:
    virtual bool Open(const std::string& url) = 0;
};

// Hands the address to the desktop's opener (xdg-open), started without a shell.
class SystemBrowser : public IBrowser {
public:
    explicit SystemBrowser(std::string opener = "xdg-open") : opener_(std::move(opener)) {}
    void Poll() override { launcher_.Poll(); }

protected:
    bool Open(const std::string& url) override;

private:
    std::string opener_;
    ProcessLauncher launcher_;
};

// Keeps the addresses it was asked to open (tests, headless runs).
class RecordingBrowser : public IBrowser {
public:
    std::vector<std::string> Opened;

protected:
    bool Open(const std::string& url) override {
        Opened.push_back(url);
        return true;
    }
};

}  // namespace engine
