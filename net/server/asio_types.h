#pragma once
// The Asio and Beast types the server's IO side shares. Heavy: include only from the IO files.
#include <utility>  // before Asio: its awaitable header needs std::exchange

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <string>

namespace net {
namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
// Everything runs on the one io_context: its own executor type spares every operation the
// copies and calls of the type-erased default.
using Executor = asio::io_context::executor_type;
using Socket = asio::basic_stream_socket<tcp, Executor>;
using Timer = asio::basic_waitable_timer<std::chrono::steady_clock,
                                         asio::wait_traits<std::chrono::steady_clock>, Executor>;

inline std::string Endpoint(const Socket& socket) {
    beast::error_code ec;
    auto ep = socket.remote_endpoint(ec);
    return ec ? std::string("?") : ep.address().to_string() + ":" + std::to_string(ep.port());
}

}  // namespace net
