/*
 * Runs one connection as a loop of read, respond and write until the client stops, an error occurs
 * or a WebSocket upgrade takes the socket away. Each pending operation holds a shared pointer to
 * the session, and the server's set holds another from accept until Finish. Only one read or write
 * is started at a time, and the next request is read after the previous response is written.
 */
#include "net/server/http_session.h"

#include <boost/beast/websocket.hpp>

#include "engine/core/log.h"
#include "net/server/server_core.h"
#include "net/server/websocket_session.h"

namespace net {
namespace http = beast::http;
namespace websocket = beast::websocket;

namespace {
constexpr auto kHttpTimeout = std::chrono::seconds(30);
}

HttpSession::HttpSession(Socket socket, detail::ServerCore& server)
    : stream_(std::move(socket)), server_(server) {}

void HttpSession::Kill() {
    // Closing the socket makes a pending read or write complete with an error, and its callback
    // then calls Finish. The session is therefore not removed from the set here, and a close error
    // is ignored.
    beast::error_code ec;
    stream_.socket().close(ec);
}

void HttpSession::DoRead() {
    // A Beast parser handles a single message, so each request gets a new one. The buffer is kept,
    // because it may already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(16 * 1024);
    parser_->body_limit(16 * 1024);
    stream_.expires_after(kHttpTimeout);
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&HttpSession::OnRead, shared_from_this()));
}

void HttpSession::OnRead(beast::error_code ec, std::size_t) {
    if (ec) return Finish();
    auto request = parser_->release();
    if (websocket::is_upgrade(request)) {
        // The timeout belongs to this stream and is switched off before the socket leaves it. The
        // upgrade request has already been read from the socket, so it is handed to the new
        // session, which could not read it again.
        stream_.expires_never();
        auto ws = std::make_shared<WsSession>(stream_.release_socket(), server_);
        ws->Start(std::move(request));
        return Finish();
    }
    Respond(request);
}

void HttpSession::Respond(const http::request<http::string_body>& request) {
    HttpRequest req;
    req.Method = std::string(request.method_string());
    std::optional<HttpResponse> answer;
    // The checks run in this order so that handlers only see GET or HEAD with a decoded path.
    // Other methods get 405 and undecodable targets 400.
    if (request.method() != http::verb::get && request.method() != http::verb::head)
        answer = HttpResponse{405, "text/plain; charset=utf-8", "only GET\n", std::nullopt};
    else if (!ParseHttpTarget(std::string(request.target()), req))
        answer = HttpResponse{400, "text/plain; charset=utf-8", "bad request\n", std::nullopt};
    else
        answer = server_.Answer(req);
    if (!answer)
        answer = HttpResponse{404, "text/plain; charset=utf-8", "not found\n", std::nullopt};
    // The path only: a query may carry a key meant for another service.
    const std::string target(request.target());
    engine::Log::Info("net: http " + req.Method + " " +
                      target.substr(0, std::min<size_t>(target.find('?'), 200)) + " -> " +
                      std::to_string(answer->Status) + " for " + Endpoint(stream_.socket()));

    const bool keepAlive = request.keep_alive();
    const bool head = request.method() == http::verb::head;
    if (answer->File) {
        http::file_body::value_type file;
        beast::error_code ec;
        // The file is opened before a response is built, so one that vanished or cannot be read
        // after the handler's check still becomes a plain 404.
        file.open(answer->File->string().c_str(), beast::file_mode::scan, ec);
        if (!ec) {
            auto res = std::make_shared<http::response<http::file_body>>(
                std::piecewise_construct, std::make_tuple(std::move(file)),
                std::make_tuple(http::status::ok, request.version()));
            return Send(res, answer->ContentType, keepAlive, head);
        }
        answer = HttpResponse{404, "text/plain; charset=utf-8", "not found\n", std::nullopt};
    }
    auto res = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(answer->Status), request.version());
    res->body() = std::move(answer->Body);
    Send(res, answer->ContentType, keepAlive, head);
}

template <class Response>
void HttpSession::Send(const std::shared_ptr<Response>& res, const std::string& contentType,
                       bool keepAlive, bool head) {
    res->set(http::field::server, "yomibi-server");
    res->set(http::field::content_type, contentType);
    res->keep_alive(keepAlive);
    // Sets Content-Length from the body, so it must come before the header fields are copied for
    // HEAD.
    res->prepare_payload();
    if (head) {
        // HEAD gets the same fields as GET, Content-Length included, but an empty body type, so no
        // body bytes are written.
        auto headOnly =
            std::make_shared<http::response<http::empty_body>>(res->result(), res->version());
        headOnly->base() = res->base();
        return Write(headOnly, keepAlive);
    }
    Write(res, keepAlive);
}

template <class Response>
void HttpSession::Write(const std::shared_ptr<Response>& res, bool keepAlive) {
    // The callback captures res because async_write only refers to the message, which must live
    // until the write ends. Capturing self does the same for the stream.
    http::async_write(
        stream_, *res,
        [self = shared_from_this(), res, keepAlive](beast::error_code ec, std::size_t) {
            if (ec || !keepAlive) {
                beast::error_code ignored;
                // Ends the sending side so that the client sees the end of the response; an error
                // here no longer matters.
                self->stream_.socket().shutdown(Socket::shutdown_send, ignored);
                return self->Finish();
            }
            self->DoRead();
        });
}

void HttpSession::Finish() {
    // Drops the server's reference. The object survives until the running callback releases its
    // own, so callers may return through here but should start nothing afterwards.
    server_.httpSessions.erase(shared_from_this());
}

}  // namespace net
