/*
 * Runs HTTP GETs through libcurl's multi interface without blocking the caller. A request enters
 * active_ in Get, collects its body and status line through the callbacks while Poll drives the
 * transfer, and goes through Finish, which settles the result and moves it to finished_.
 * Completions fire later, when Poll or the client's destructor drains finished_, so a request that
 * fails inside Get still reports the same way as one that fails on the network. A request's
 * client_ stays set from Get until just before its completions fire, which OnCompleted relies on.
 */
#include "engine/platform/web_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "engine/core/log.h"
#include "engine/platform/secrets.h"

#ifndef YOMIBI_VERSION
#define YOMIBI_VERSION "0"
#endif

namespace engine {
namespace {

// An error body is held in memory even for a download, so it gets this tighter cap. With the
// default 256 MiB maxBodyBytes an error page may fill 1 MiB; with maxBodyBytes at 4096 the smaller
// 4096 applies.
constexpr uint64_t MAX_ERROR_BODY_BYTES = 1 << 20;

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Fractions survive to the millisecond: 1.5 becomes 1500. Zero and negative input both give 0.
long Milliseconds(double seconds) {
    return seconds > 0 ? static_cast<long>(seconds * 1000) : 0;
}

std::string TrimLine(const char* data, size_t size) {
    std::string line(data, size);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    return line;
}

}  // namespace

// libcurl's C callbacks; they run inside curl_multi_perform, so on the main thread.
struct WebTransferCallbacks {
    static size_t Write(char* data, size_t size, size_t count, void* user) {
        auto& request = *static_cast<WebRequest*>(user);
        size_t bytes = size * count;
        long code = 0;
        curl_easy_getinfo(static_cast<CURL*>(request.easy_), CURLINFO_RESPONSE_CODE, &code);
        // A status of 400 or above sends the body to memory even when a download file is open, so
        // an error page never lands in the file.
        bool toFile = request.file_.IsOpen() && code < 400;
        uint64_t limit = toFile ? request.options_.maxBodyBytes
                                : std::min(request.options_.maxBodyBytes,
                                           code >= 400 ? MAX_ERROR_BODY_BYTES : UINT64_MAX);
        // The test comes before the chunk is counted or stored, so a kept body never passes the
        // limit. With a limit of 1000 and 900 bytes already in, a chunk of 100 is accepted and one
        // of 101 ends the transfer.
        if (limit > 0 && request.downloaded_ + bytes > limit) {
            request.bodyTooLarge_ = true;
            return 0;  // ends the transfer with CURLE_WRITE_ERROR
        }
        request.downloaded_ += bytes;
        if (toFile) {
            if (request.file_.Write(std::string_view(data, bytes))) return bytes;
            // Returning less than was offered makes libcurl report a plain write error; this flag
            // lets Finish tell a failed file write from a body that was too large.
            request.writeFailed_ = true;
            return 0;
        }
        request.body_.append(data, bytes);
        return bytes;
    }

    static size_t Header(char* data, size_t size, size_t count, void* user) {
        auto& request = *static_cast<WebRequest*>(user);
        size_t bytes = size * count;
        // Each response of a redirect chain starts with its status line; the last one counts.
        if (bytes >= 5 && std::string_view(data, 5) == "HTTP/") {
            request.statusLine_ = TrimLine(data, bytes);
            // Body and count start again with each response, so what an earlier response left
            // behind is neither returned by Text() nor counted against the size limit.
            request.body_.clear();
            request.downloaded_ = 0;
        }
        return bytes;
    }

    static int Progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
        auto& request = *static_cast<WebRequest*>(user);
        // libcurl passes a total of 0 while the size is unknown, and DownloadProgress reads an
        // expected_ of 0 the same way.
        request.expected_ = total > 0 ? static_cast<uint64_t>(total) : 0;
        // Any other value would make libcurl abort the transfer, apart from its special continue
        // code.
        return 0;
    }
};

const char* ToString(WebRequestResult result) {
    switch (result) {
        case WebRequestResult::InProgress:
            return "InProgress";
        case WebRequestResult::Success:
            return "Success";
        case WebRequestResult::ConnectionError:
            return "ConnectionError";
        case WebRequestResult::ProtocolError:
            return "ProtocolError";
        case WebRequestResult::DataProcessingError:
            return "DataProcessingError";
    }
    // Reached only by a value outside the enumerators. With no default case, the compiler can warn
    // when a new enumerator is not handled above.
    return "?";
}

WebRequest::WebRequest(std::string url, WebRequestOptions options)
    : url_(std::move(url)), options_(std::move(options)), errorBuffer_(CURL_ERROR_SIZE, '\0') {}

WebRequest::~WebRequest() {
    // Finish has normally released the handle and cleared easy_ by now, because the client holds a
    // reference to the request until then.
    if (easy_) curl_easy_cleanup(static_cast<CURL*>(easy_));
}

float WebRequest::DownloadProgress() const {
    if (result_ == WebRequestResult::Success) return 1;
    if (expected_ == 0) return 0;
    // downloaded_ counts bytes after decompression while expected_ is the size announced for the
    // transfer, so the ratio can pass 1. A 1000-byte compressed body that unpacks to 3000 would
    // give 3 without the cap.
    return std::min(1.0f, static_cast<float>(downloaded_) / static_cast<float>(expected_));
}

void WebRequest::Abort() {
    if (IsDone()) return;
    if (client_) {
        // The handle has to leave the multi handle before Finish cleans it up; libcurl does not
        // allow the opposite order.
        client_->Remove(*this);
        client_->Finish(*this, CURLE_ABORTED_BY_CALLBACK);
    }
}

void WebRequest::OnCompleted(std::function<void(WebRequest&)> callback) {
    if (!callback) return;
    // A request can be done while client_ is still set: it then waits in finished_ and its
    // completions have yet to fire. Such a callback is queued with the others; running it here
    // would put it ahead of callbacks registered earlier.
    if (IsDone() && client_ == nullptr) {
        callback(*this);
        return;
    }
    completions_.push_back(std::move(callback));
}

Task<void> WebRequest::AsTask() {
    TaskSource<void> source;
    OnCompleted([source](WebRequest&) mutable { source.SetResult(); });
    return source.GetTask();
}

void WebRequest::FireCompletions() {
    // The list is moved out first, so a callback that touches completions_ cannot disturb the
    // loop.
    auto callbacks = std::move(completions_);
    completions_.clear();
    for (auto& callback : callbacks) callback(*this);
}

WebClient::WebClient() {
    // Must come before the first libcurl handle is created.
    GlobalInit();
    multi_ = curl_multi_init();
    if (!multi_) Log::Error("Could not start the web client; every request will fail");
}

WebClient::~WebClient() {
    // Iterates over a copy because each Abort goes through Finish, which erases the request from
    // active_.
    auto pending = active_;
    for (auto& request : pending) request->Abort();
    auto ready = std::move(finished_);
    for (auto& request : ready) {
        // Cleared before the callbacks run, since callers may hold the request longer than the
        // client lives.
        request->client_ = nullptr;
        request->FireCompletions();
    }
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

WebRequestPtr WebClient::Download(std::string url, std::filesystem::path path,
                                  WebRequestOptions options) {
    options.downloadPath = std::move(path);
    return Get(std::move(url), std::move(options));
}

WebRequestPtr WebClient::Get(std::string url, WebRequestOptions options) {
    auto request = WebRequestPtr(new WebRequest(std::move(url), std::move(options)));
    request->client_ = this;
    // Registered before anything can fail, because Finish hands over to finished_ only what it
    // finds in active_. Without this, an early failure would never fire its completions.
    active_.push_back(request);
    CURL* easy = multi_ ? curl_easy_init() : nullptr;
    if (!easy) {
        Finish(*request, CURLE_FAILED_INIT);
        return request;
    }
    request->easy_ = easy;
    const auto& opt = request->options_;
    curl_easy_setopt(easy, CURLOPT_URL, request->url_.c_str());
    // Poll gets the request back from this pointer when libcurl reports the handle as done. It is
    // a raw pointer, kept valid by the reference in active_.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, request.get());
    // libcurl writes into this buffer during the transfer, so it lives in the request and not on
    // the stack.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request->errorBuffer_.data());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects have a protocol list of their own, so a server cannot send the transfer on to
    // another scheme.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Yomibi/" YOMIBI_VERSION);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(opt.connectTimeoutSeconds));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, Milliseconds(opt.timeoutSeconds));
    if (opt.stallSeconds > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // The option takes whole seconds and 0 would switch the check off, so a stallSeconds of
        // 0.5 is raised to 1.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                         std::max(1L, static_cast<long>(opt.stallSeconds)));
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebTransferCallbacks::Write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &WebTransferCallbacks::Header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, request.get());
    // libcurl skips the progress callback by default; without this line expected_ would stay 0.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &WebTransferCallbacks::Progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, request.get());
    if (!opt.downloadPath.empty() && !request->file_.Open(opt.downloadPath)) {
        request->writeFailed_ = true;
        // The handle has not joined the multi handle yet, so Finish may clean it up without a
        // Remove first.
        Finish(*request, CURLE_WRITE_ERROR);
        return request;
    }
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK)
        Finish(*request, CURLE_FAILED_INIT);
    return request;
}

void WebClient::Remove(WebRequest& request) {
    if (request.easy_ && multi_)
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(request.easy_));
}

// Settles the outcome, releases the easy handle and moves the request from active_ to finished_.
// It fires no completions itself. A handle that was added to multi_ must be removed before this
// call.
void WebClient::Finish(WebRequest& request, int code) {
    auto curlCode = static_cast<CURLcode>(code);
    CURL* easy = static_cast<CURL*>(request.easy_);
    if (easy) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &request.responseCode_);
    if (curlCode == CURLE_ABORTED_BY_CALLBACK) {
        request.result_ = WebRequestResult::ConnectionError;
        request.error_ = "Request aborted";
    } else if (request.bodyTooLarge_) {
        request.result_ = WebRequestResult::DataProcessingError;
        request.error_ = "Response body larger than " +
                         std::to_string(request.options_.maxBodyBytes) + " bytes; dropped";
    } else if (request.writeFailed_) {
        request.result_ = WebRequestResult::DataProcessingError;
        request.error_ = "Could not write " + request.options_.downloadPath.string();
    } else if (curlCode != CURLE_OK) {
        request.result_ = WebRequestResult::ConnectionError;
        request.error_ =
            request.errorBuffer_[0] ? request.errorBuffer_.data() : curl_easy_strerror(curlCode);
    } else if (request.responseCode_ >= 400) {
        request.result_ = WebRequestResult::ProtocolError;
        request.error_ = request.statusLine_.empty()
                             ? "HTTP error " + std::to_string(request.responseCode_)
                             : request.statusLine_;
    } else if (request.file_.IsOpen() && !request.file_.Commit()) {
        request.result_ = WebRequestResult::DataProcessingError;
        request.error_ = "Could not write " + request.options_.downloadPath.string();
    } else {
        request.result_ = WebRequestResult::Success;
    }
    request.file_.Discard();
    // Masking sits after all the branches so that it covers each text set above, including paths
    // and the server's status line.
    request.error_ = Secrets::Mask(request.error_);
    if (easy) {
        curl_easy_cleanup(easy);
        request.easy_ = nullptr;
    }
    auto it = std::find_if(active_.begin(), active_.end(),
                           [&](const WebRequestPtr& p) { return p.get() == &request; });
    if (it != active_.end()) {
        // Moving the pointer across keeps the request alive, so the caller's reference stays valid
        // after the erase.
        finished_.push_back(std::move(*it));
        active_.erase(it);
    }
}

void WebClient::Poll() {
    // A completion that calls Poll returns here at once, so callbacks do not nest.
    if (polling_) return;
    polling_ = true;
    if (multi_ && !active_.empty()) {
        auto* multi = static_cast<CURLM*>(multi_);
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            WebRequest* request = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &request);
            // The result is copied out before the handle is removed, because libcurl's message
            // does not survive curl_multi_remove_handle.
            CURLcode code = msg->data.result;
            curl_multi_remove_handle(multi, msg->easy_handle);
            if (request) Finish(*request, code);
        }
    }
    // Completions may start new requests; those join the next Poll.
    auto ready = std::move(finished_);
    finished_.clear();
    for (auto& request : ready) {
        request->client_ = nullptr;
        request->FireCompletions();
    }
    polling_ = false;
}

}  // namespace engine
