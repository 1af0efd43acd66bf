#include "net/server/http_session.h"

#include <boost/beast/websocket.hpp>
#include <limits>

#include "engine/core/log.h"
#include "net/server/file_range_body.h"
#include "net/server/http_range.h"
#include "net/server/server_core.h"
#include "net/server/websocket_session.h"

namespace net {
namespace http = beast::http;
namespace websocket = beast::websocket;

namespace {

// The request line and header fields together; a request line alone may take half of it.
constexpr std::size_t kHeaderLimit = 16 * 1024;
constexpr std::size_t kTargetLimit = 8 * 1024;
constexpr std::size_t kBodyLimit = 16 * 1024;

HttpResponse Text(int status, std::string body) {
    return HttpResponse{status, "text/plain; charset=utf-8", std::move(body), std::nullopt};
}

bool IsGone(const beast::error_code& ec) {
    return ec == http::error::end_of_stream || ec == http::error::partial_message ||
           ec == beast::error::timeout || ec == asio::error::eof ||
           ec == asio::error::connection_reset || ec == asio::error::operation_aborted ||
           ec == asio::error::broken_pipe;
}

}  // namespace

std::chrono::steady_clock::duration HttpSession::Timeout() const {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(server_.config.HttpTimeoutSeconds));
}

HttpSession::HttpSession(Socket socket, detail::ServerCore& server)
    : stream_(std::move(socket)), server_(server) {}

void HttpSession::Kill() {
    beast::error_code ec;
    stream_.socket().close(ec);
}

void HttpSession::DoRead() {
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    // The body's limit is checked once the method is known: a POST is refused whatever its size.
    // (Not boost::none: this Beast compares a length against it as if it were below zero.)
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    stream_.expires_after(Timeout());
    http::async_read_header(stream_, buffer_, *parser_,
                            beast::bind_front_handler(&HttpSession::OnHeader, shared_from_this()));
}

// The header decides: a method that may carry a body is answered before any of it is read.
void HttpSession::OnHeader(beast::error_code ec, std::size_t) {
    if (ec) return Refuse(ec);
    const auto& request = parser_->get();
    if (request.target().size() > kTargetLimit) {
        LogAnswer(std::string(request.method_string()), std::string(request.target()), 414);
        return SendText(
            Text(414, "the URL is longer than " + std::to_string(kTargetLimit) + " bytes\n"),
            request.version(), false, false);
    }
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
        HttpResponse answer = Text(405, "only GET and HEAD are served here\n");
        answer.Headers = {{"Allow", "GET, HEAD"}};
        LogAnswer(std::string(request.method_string()), std::string(request.target()), 405);
        return SendText(answer, request.version(), false, false);
    }
    if (parser_->is_done()) return OnRead({}, 0);
    if (parser_->content_length().value_or(0) > kBodyLimit) return Refuse(http::error::body_limit);
    parser_->body_limit(kBodyLimit);
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&HttpSession::OnRead, shared_from_this()));
}

void HttpSession::OnRead(beast::error_code ec, std::size_t) {
    if (ec) return Refuse(ec);
    auto request = parser_->release();
    if (websocket::is_upgrade(request)) {
        stream_.expires_never();
        auto ws = std::make_shared<WsSession>(stream_.release_socket(), server_);
        ws->Start(std::move(request));
        return Finish();
    }
    Respond(request);
}

void HttpSession::Refuse(const beast::error_code& ec) {
    if (IsGone(ec)) return Finish();
    HttpResponse answer;
    if (ec == http::error::header_limit) {
        // A request line the parser could not finish is a long target; past it, the fields.
        const bool lineRead = !parser_->get().target().empty();
        answer =
            !lineRead
                ? Text(414, "the URL is longer than " + std::to_string(kTargetLimit) + " bytes\n")
                : Text(431, "the request's header fields are larger than " +
                                std::to_string(kHeaderLimit) + " bytes\n");
    } else if (ec == http::error::body_limit) {
        answer = Text(
            413, "the request's body is larger than " + std::to_string(kBodyLimit) + " bytes\n");
    } else {
        answer = Text(400, "bad request: " + ec.message() + "\n");
    }
    engine::Log::Info("net: http request from " + Endpoint(stream_.socket()) + " refused with " +
                      std::to_string(answer.Status) + ": " + ec.message());
    SendText(answer, 11, false, false);
}

void HttpSession::Respond(const Request& request) {
    HttpRequest req;
    req.Method = std::string(request.method_string());
    std::optional<HttpResponse> answer;
    if (!ParseHttpTarget(std::string(request.target()), req))
        answer = Text(400, "bad request\n");
    else
        answer = server_.Answer(req);
    if (!answer) answer = Text(404, "not found\n");

    const bool keepAlive = request.keep_alive();
    const bool head = request.method() == http::verb::head;
    if (answer->File) return SendFile(request, *answer, keepAlive, head);
    LogAnswer(req.Method, std::string(request.target()), answer->Status);
    SendText(*answer, request.version(), keepAlive, head);
}

void HttpSession::LogAnswer(const std::string& method, const std::string& target, int status) {
    // The path only: a query may carry a key meant for another service.
    engine::Log::Info("net: http " + method.substr(0, 20) + " " +
                      target.substr(0, std::min<size_t>(target.find('?'), 200)) + " -> " +
                      std::to_string(status) + " for " + Endpoint(stream_.socket()));
}

// A file whole, or the one range asked for so a download can resume where it broke off.
void HttpSession::SendFile(const Request& request, const HttpResponse& answer, bool keepAlive,
                           bool head) {
    FileRangeBody::value_type body;
    beast::error_code ec;
    body.File.open(answer.File->string().c_str(), beast::file_mode::scan, ec);
    const std::uint64_t size = ec ? 0 : body.File.size(ec);
    const std::string method(request.method_string()), target(request.target());
    if (ec) {
        LogAnswer(method, target, 404);
        return SendText(Text(404, "not found\n"), request.version(), keepAlive, head);
    }

    ByteRangeAnswer range;
    // Without validators of ours, a conditional range cannot match: the whole file goes.
    if (request.count(http::field::range) && !request.count(http::field::if_range)) {
        const auto value = request[http::field::range];
        range = ParseByteRange(std::string_view(value.data(), value.size()), size);
    }
    if (range.Kind == ByteRangeAnswer::Unsatisfiable) {
        HttpResponse refused = Text(416, "the range is outside the file\n");
        refused.Headers = {{"Content-Range", ContentRange(range, size)},
                           {"Accept-Ranges", "bytes"}};
        LogAnswer(method, target, 416);
        return SendText(refused, request.version(), keepAlive, head);
    }
    const bool partial = range.Kind == ByteRangeAnswer::Partial;
    LogAnswer(method, target, partial ? 206 : 200);
    body.Offset = partial ? range.First : 0;
    body.Length = partial ? range.Length : size;
    auto res = std::make_shared<http::response<FileRangeBody>>(
        std::piecewise_construct, std::make_tuple(std::move(body)),
        std::make_tuple(partial ? http::status::partial_content : http::status::ok,
                        request.version()));
    res->set(http::field::accept_ranges, "bytes");
    if (partial) res->set(http::field::content_range, ContentRange(range, size));
    Send(res, answer.ContentType, keepAlive, head);
}

void HttpSession::SendText(const HttpResponse& answer, unsigned version, bool keepAlive,
                           bool head) {
    auto res = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(answer.Status), version);
    res->body() = answer.Body;
    for (const auto& [name, value] : answer.Headers) res->set(name, value);
    Send(res, answer.ContentType, keepAlive, head);
}

template <class Response>
void HttpSession::Send(const std::shared_ptr<Response>& res, const std::string& contentType,
                       bool keepAlive, bool head) {
    server_.Metrics().HttpRequests.Add();
    res->set(http::field::server, "yomibi-server");
    res->set(http::field::content_type, contentType);
    res->keep_alive(keepAlive);
    res->prepare_payload();
    if (head) {
        auto headOnly =
            std::make_shared<http::response<http::empty_body>>(res->result(), res->version());
        headOnly->base() = res->base();
        return Write(headOnly, keepAlive);
    }
    Write(res, keepAlive);
}

template <class Response>
void HttpSession::Write(const std::shared_ptr<Response>& res, bool keepAlive) {
    using Serializer =
        http::serializer<false, typename Response::body_type, typename Response::fields_type>;
    WriteSome(res, std::make_shared<Serializer>(*res), keepAlive);
}

// Piece by piece, each with its own time limit: a slow reader that keeps reading is served, one
// that stops is closed.
template <class Response, class Serializer>
void HttpSession::WriteSome(std::shared_ptr<Response> res, std::shared_ptr<Serializer> sr,
                            bool keepAlive) {
    stream_.expires_after(Timeout());
    http::async_write_some(
        stream_, *sr,
        [self = shared_from_this(), res, sr, keepAlive](beast::error_code ec, std::size_t) {
            if (!ec && !sr->is_done()) return self->WriteSome(res, sr, keepAlive);
            if (ec || !keepAlive) {
                if (ec == beast::error::timeout)
                    engine::Log::Info("net: http reader " + Endpoint(self->stream_.socket()) +
                                      " stopped reading; closed");
                beast::error_code ignored;
                self->stream_.socket().shutdown(Socket::shutdown_send, ignored);
                return self->Finish();
            }
            self->DoRead();
        });
}

void HttpSession::Finish() {
    server_.httpSessions.erase(shared_from_this());
}

}  // namespace net
