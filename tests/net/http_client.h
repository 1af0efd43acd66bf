#pragma once
// A bare HTTP/1.1 client over a fresh loopback connection: exactly the bytes a test writes, the
// reply read until the server closes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace net::test {

struct Reply {
    int Status = 0;
    std::string Headers, Body;
    bool Reset = false;  // the connection failed or was reset before a whole reply came
};

inline int ConnectLoopback(std::uint16_t port, int timeoutSeconds = 5) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{timeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline Reply ParseReply(const std::string& raw) {
    Reply reply;
    const auto split = raw.find("\r\n\r\n");
    if (raw.size() < 12 || split == std::string::npos) {
        reply.Reset = true;
        return reply;
    }
    reply.Status = std::stoi(raw.substr(9, 3));
    reply.Headers = raw.substr(0, split);
    reply.Body = raw.substr(split + 4);
    return reply;
}

inline Reply RawHttp(std::uint16_t port, const std::string& request) {
    const int fd = ConnectLoopback(port);
    if (fd < 0) return Reply{0, "", "", true};
    std::size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    std::string raw;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) raw.append(buf, n);
    ::close(fd);
    return ParseReply(raw);
}

inline Reply Get(std::uint16_t port, const std::string& target, const std::string& method = "GET",
                 const std::string& extraHeaders = "") {
    return RawHttp(port, method + " " + target +
                             " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n" +
                             extraHeaders + "\r\n");
}

// True when the reply has this header line exactly ("Name: value").
inline bool HasHeader(const Reply& r, const std::string& line) {
    return (r.Headers + "\r\n").find("\r\n" + line + "\r\n") != std::string::npos;
}

}  // namespace net::test
