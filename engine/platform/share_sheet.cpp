/*
 * Takes share requests and reports each outcome through a callback that is queued rather than run
 * inside Share. The desktop version fills the clipboard and, when a file is given, starts an
 * opener whose exit code decides the outcome. The recording version stores requests and answers
 * them oldest first.
 */
#include "engine/platform/share_sheet.h"

#include <filesystem>
#include <system_error>

#include "engine/core/log.h"

namespace engine {

const char* ToString(ShareOutcome outcome) {
    switch (outcome) {
        case ShareOutcome::Unknown:
            return "Unknown";
        case ShareOutcome::Shared:
            return "Shared";
        case ShareOutcome::NotShared:
            return "NotShared";
        case ShareOutcome::Unavailable:
            return "Unavailable";
    }
    return "?";
}

void DesktopShareSheet::Share(const ShareRequest& request, ShareCallback onResult) {
    std::string clip = request.Text;
    // Text "Hi" with Url "U" gives two lines, "Hi" then "U"; a Url alone gets no leading line
    // break.
    if (!request.Url.empty()) clip += (clip.empty() ? "" : "\n") + request.Url;
    if (!clip.empty() && clipboard_) clipboard_->SetText(clip);

    // The callback is copied, since the opener may end long after Share has returned.
    auto deliver = [this, onResult](ShareOutcome outcome, std::string appId) {
        if (onResult) pending_.push_back([onResult, outcome, appId] { onResult(outcome, appId); });
    };
    if (request.FilePath.empty()) {
        deliver(clip.empty() ? ShareOutcome::NotShared : ShareOutcome::Shared, "clipboard");
        return;
    }
    std::error_code ec;
    // Absolute, so a name that starts with "-" can never read as an option.
    auto file = std::filesystem::absolute(request.FilePath, ec);
    if (ec || !std::filesystem::is_regular_file(file, ec)) {
        Log::Warning("Share: the file " + request.FilePath + " does not exist; nothing opened");
        deliver(ShareOutcome::NotShared, opener_);
        return;
    }
    bool started = launcher_.Spawn({opener_, file.string()}, [deliver, opener = opener_](int code) {
        if (code != 0)
            Log::Warning("Share: " + opener + " could not open the picture (exit " +
                         std::to_string(code) + ")");
        deliver(code == 0 ? ShareOutcome::Shared : ShareOutcome::Unavailable, opener);
    });
    if (!started) deliver(ShareOutcome::Unavailable, opener_);
}

void DesktopShareSheet::Poll() {
    // The launcher goes first: an opener that has just ended queues its outcome in pending_, which
    // is then delivered in this same call.
    launcher_.Poll();
    // Taking the queue out first lets a callback call Share again without disturbing the loop;
    // that new result waits for the next Poll.
    auto ready = std::move(pending_);
    pending_.clear();
    for (auto& call : ready) call();
}

void RecordingShareSheet::Share(const ShareRequest& request, ShareCallback onResult) {
    Requests.push_back(request);
    // An empty callback is queued too, so there is one pending entry for each request.
    pending_.push_back(std::move(onResult));
}

void RecordingShareSheet::Poll() {
    if (!AutoComplete) return;
    // Only what was pending when Poll began: a callback that shares again waits a frame.
    for (size_t n = pending_.size(); n > 0 && Complete(NextOutcome, NextAppId); --n) {
    }
}

bool RecordingShareSheet::Complete(ShareOutcome outcome, const std::string& appId) {
    if (pending_.empty()) return false;
    auto callback = std::move(pending_.front());
    // Removed before the call, so a callback that shares again finds the queue consistent.
    pending_.erase(pending_.begin());
    if (callback) callback(outcome, appId);
    return true;
}

}  // namespace engine
