#pragma once
// Plain HTTP until a WebSocket upgrade arrives.

#include <boost/beast/http.hpp>
#include <memory>
#include <optional>
#include <string>

#include "net/server/asio_types.h"
#include "net/server/http.h"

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
    using Request = beast::http::request<beast::http::string_body>;

    void DoRead();
    void OnHeader(beast::error_code ec, std::size_t);
    void OnRead(beast::error_code ec, std::size_t);
    // A request that cannot be read to its end: answered, then the connection closes.
    void Refuse(const beast::error_code& ec);
    void Respond(const Request& request);
    void SendFile(const Request& request, const HttpResponse& answer, bool keepAlive, bool head);
    void SendText(const HttpResponse& answer, unsigned version, bool keepAlive, bool head);
    template <class Response>
    void Send(const std::shared_ptr<Response>& res, const std::string& contentType, bool keepAlive,
              bool head);
    template <class Response>
    void Write(const std::shared_ptr<Response>& res, bool keepAlive);
    template <class Response, class Serializer>
    void WriteSome(std::shared_ptr<Response> res, std::shared_ptr<Serializer> sr, bool keepAlive);
    void LogAnswer(const std::string& method, const std::string& target, int status);
    void Finish();
    std::chrono::steady_clock::duration Timeout() const;

    beast::basic_stream<tcp, Executor> stream_;
    detail::ServerCore& server_;
    beast::flat_buffer buffer_;
    std::optional<beast::http::request_parser<beast::http::string_body>> parser_;
};

}  // namespace net
