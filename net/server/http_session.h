/*
 * Declares the session that owns a connection's stream, read buffer and current parser. It must be
 * held by a shared_ptr before Start, because its callbacks call shared_from_this.
 */
#pragma once
// Plain HTTP until a WebSocket upgrade arrives.

#include <boost/beast/http.hpp>
#include <memory>
#include <optional>
#include <string>

#include "net/server/asio_types.h"

namespace net {
namespace detail {
struct ServerCore;
}

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(Socket socket, detail::ServerCore& server);

    void Start() { DoRead(); }
    void Kill();

private:
    void DoRead();
    void OnRead(beast::error_code ec, std::size_t);
    void Respond(const beast::http::request<beast::http::string_body>& request);
    template <class Response>
    void Send(const std::shared_ptr<Response>& res, const std::string& contentType, bool keepAlive,
              bool head);
    template <class Response>
    void Write(const std::shared_ptr<Response>& res, bool keepAlive);
    void Finish();

    beast::basic_stream<tcp, Executor> stream_;
    // Held by reference, so the core must outlive every session.
    detail::ServerCore& server_;
    // Outlives each parser: bytes read beyond one request stay here for the next.
    beast::flat_buffer buffer_;
    std::optional<beast::http::request_parser<beast::http::string_body>> parser_;
};

}  // namespace net
