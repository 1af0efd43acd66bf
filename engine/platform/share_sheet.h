#pragma once
// The share sheet: one file, a subject, a text and an address handed to the platform, which
// reports an outcome and the chosen app's identifier to the callback later, on the main thread
// (inside Poll).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/clipboard.h"
#include "engine/platform/process_launcher.h"

namespace engine {

// Unavailable: nothing on this device could take the share (no helper program, or it failed).
enum class ShareOutcome { Unknown, Shared, NotShared, Unavailable };
const char* ToString(ShareOutcome outcome);

struct ShareRequest {
    std::string FilePath;
    std::string Subject;
    std::string Text;
    std::string Url;
};

using ShareCallback = std::function<void(ShareOutcome outcome, const std::string& appId)>;

class IShareSheet {
public:
    virtual ~IShareSheet() = default;
    virtual void Share(const ShareRequest& request, ShareCallback onResult) = 0;
    // Delivers results that have arrived. Call once per frame.
    virtual void Poll() {}
};

// On a desktop: the file opens in the system's default application (xdg-open, started without
// a shell) and the text and address go to the clipboard, so the player can paste them into
// whatever they share with. The app identifier is the opener's name, or "clipboard" when no
// file was given. An opener that is missing or fails reports Unavailable. The sheet shares
// the clipboard's ownership, so swapping the platform's clipboard can never leave it dangling.
class DesktopShareSheet : public IShareSheet {
public:
    explicit DesktopShareSheet(std::shared_ptr<IClipboard> clipboard,
                               std::string opener = "xdg-open")
        : clipboard_(std::move(clipboard)), opener_(std::move(opener)) {}
    void Share(const ShareRequest& request, ShareCallback onResult) override;
    void Poll() override;
    void SetClipboard(std::shared_ptr<IClipboard> clipboard) { clipboard_ = std::move(clipboard); }

private:
    std::shared_ptr<IClipboard> clipboard_;
    std::string opener_;
    ProcessLauncher launcher_;
    std::vector<std::function<void()>> pending_;
};

// Keeps every request; results are delivered at the next Poll with NextOutcome/NextAppId,
// or held for Complete() when AutoComplete is off.
class RecordingShareSheet : public IShareSheet {
public:
    std::vector<ShareRequest> Requests;
    ShareOutcome NextOutcome = ShareOutcome::Shared;
    std::string NextAppId = "test.share.target";
    bool AutoComplete = true;

    void Share(const ShareRequest& request, ShareCallback onResult) override;
    void Poll() override;
    // Completes the oldest pending request; false when none is pending.
    bool Complete(ShareOutcome outcome, const std::string& appId);
    size_t PendingCount() const { return pending_.size(); }

private:
    std::vector<ShareCallback> pending_;
};

}  // namespace engine
