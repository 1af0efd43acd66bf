#pragma once
// Web GET on libcurl's multi interface. Nothing blocks: WebClient::Poll(), called once per
// frame on the main thread, moves every transfer along and fires completions there.
//
//   auto request = client.Get(url);
//   co_await request;                       // from a Routine or a Task
//   if (!request->Succeeded()) Log::Warning(request->Error());
//   else Use(request->Text());
//
// A 404 is a finished transfer with ResponseCode() 404 and result ProtocolError; a refused or
// unreachable host is ConnectionError with ResponseCode() 0. Error texts never hold a
// registered secret (see secrets.h).

#include <coroutine>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/routine.h"
#include "engine/core/task.h"
#include "engine/platform/file_util.h"

namespace engine {

class WebClient;

enum class WebRequestResult {
    InProgress,
    Success,
    ConnectionError,      // no answer: refused, unreachable, timed out, aborted
    ProtocolError,        // the server answered with an error status (400 and above)
    DataProcessingError,  // an answer that could not be kept: too large, or the file write failed
};
const char* ToString(WebRequestResult result);

struct WebRequestOptions {
    // Not an aggregate on purpose: g++ 12 copies an aggregate temporary that sits inside a
    // co_await expression (`co_await client.Get(url)` with this as a default argument)
    // byte by byte, which corrupts its strings.
    WebRequestOptions() {}

    // 0 means no limit.
    double connectTimeoutSeconds = 15;
    double timeoutSeconds = 0;
    // A transfer that moves no byte for this long is ended as a connection error.
    double stallSeconds = 60;
    uint64_t maxBodyBytes = 256ull << 20;
    // When set, a successful body is written to this file (a temporary sibling renamed into
    // place once complete) instead of memory; error bodies still go to memory.
    std::filesystem::path downloadPath;
};

class WebRequest {
public:
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& Url() const { return url_; }
    bool IsDone() const { return result_ != WebRequestResult::InProgress; }
    WebRequestResult Result() const { return result_; }
    // Done with a 2xx/3xx answer (and, for downloads, the file in place). Test this rather
    // than the two error kinds alone: DataProcessingError is a failure too.
    bool Succeeded() const { return result_ == WebRequestResult::Success; }
    // The HTTP status, 0 when no answer came.
    long ResponseCode() const { return responseCode_; }
    // Empty on success; "HTTP/1.1 404 Not Found" for an error status; the transfer's own
    // text for a connection error.
    const std::string& Error() const { return error_; }
    // The body in memory (empty for a successful download to a file).
    const std::string& Text() const { return body_; }
    std::span<const uint8_t> Bytes() const {
        return {reinterpret_cast<const uint8_t*>(body_.data()), body_.size()};
    }
    // 0..1 while the size is known, 0 while it is not, 1 once succeeded.
    float DownloadProgress() const;
    uint64_t DownloadedBytes() const { return downloaded_; }

    // Ends the transfer as a ConnectionError "Request aborted"; completions fire on the next
    // Poll. Nothing happens once done.
    void Abort();
    // Runs on the main thread, inside WebClient::Poll(), once the request is done; at once
    // when it already is.
    void OnCompleted(std::function<void(WebRequest&)> callback);
    // A task that completes with the request.
    Task<void> AsTask();

private:
    friend class WebClient;
    friend struct WebTransferCallbacks;
    WebRequest(std::string url, WebRequestOptions options);
    void FireCompletions();

    std::string url_;
    WebRequestOptions options_;
    WebRequestResult result_ = WebRequestResult::InProgress;
    long responseCode_ = 0;
    std::string error_;
    std::string body_;
    std::string statusLine_;
    uint64_t downloaded_ = 0;
    uint64_t expected_ = 0;
    bool bodyTooLarge_ = false;
    bool writeFailed_ = false;
    AtomicFile file_;
    void* easy_ = nullptr;
    WebClient* client_ = nullptr;
    std::vector<std::function<void(WebRequest&)>> completions_;
    std::vector<char> errorBuffer_;
};

using WebRequestPtr = std::shared_ptr<WebRequest>;

class WebClient {
public:
    WebClient();
    // Pending requests end as ConnectionError "Request aborted" (their completions fire here).
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // Starts a GET for http:// or https:// addresses; anything else ends at the next Poll as
    // a ConnectionError. The client keeps the request alive until it is done.
    WebRequestPtr Get(std::string url, WebRequestOptions options = {});
    // Get with options.downloadPath = path.
    WebRequestPtr Download(std::string url, std::filesystem::path path,
                           WebRequestOptions options = {});

    // Moves transfers along without blocking and fires the completions of finished requests.
    // Call once per frame on the main thread.
    void Poll();
    size_t PendingCount() const { return active_.size(); }

private:
    friend class WebRequest;
    void Finish(WebRequest& request, int curlCode);
    void Remove(WebRequest& request);

    void* multi_ = nullptr;
    std::vector<WebRequestPtr> active_;
    std::vector<WebRequestPtr> finished_;
    bool polling_ = false;
};

// `co_await request` from a Routine or a Task: resumes on the main thread once the request is
// done, giving the request (`auto done = co_await client.Get(url);`).
struct WebRequestAwaiter {
    WebRequestPtr request;
    bool await_ready() const noexcept { return !request || request->IsDone(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        auto& wait = static_cast<PromiseBase&>(h.promise()).wait;
        wait.kind = WaitCondition::Kind::Predicate;
        wait.predicate = [r = request] { return r->IsDone(); };
    }
    WebRequestPtr await_resume() const noexcept { return request; }
};
inline WebRequestAwaiter operator co_await(const WebRequestPtr& request) {
    return WebRequestAwaiter{request};
}

}  // namespace engine
