/*
 * Accepts real socket connections and replies with whatever answer the test has stored for the
 * path. The constructor binds, listens and starts the thread, so a client may connect as soon as
 * the object exists. Run() accepts a connection and passes it to Serve(), which reads the request
 * head, records the target, copies the matching answer and sends it. A mutex guards the routes,
 * the recorded targets and the release flag, since the test and the server thread both use them.
 */
#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 (ephemeral port) for the web request tests: one thread,
// one connection at a time, canned answers by path. Answers set with Route(); a route can
// hold back the rest of its body until Release() so a test can watch progress.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_http {

// Tests fill this by position, as in {200, "OK", body, headers}, so new fields belong at the end.
// Each header is a whole line without its line ending.
struct Answer {
    int status = 200;
    std::string reason = "OK";
    std::string body;
    std::vector<std::string> headers;
    // The default is larger than any body, so nothing is held back.
    size_t holdAfter = std::string::npos;  // send this many body bytes, then wait for Release()
    bool lieAboutLength = false;           // announce more bytes than sent, then close
};

class Server {
public:
    Server() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port; getsockname then reads back which one it chose.
        addr.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, because Run() uses the listening socket at once.
        thread_ = std::thread([this] { Run(); });
    }
    ~Server() {
        // The flag goes first, then Release() wakes an answer that is being held, and Run() sees
        // the flag at its next turn. Joining before the close keeps the thread from using a closed
        // descriptor.
        stop_ = true;
        Release();
        thread_.join();
        ::close(listener_);
    }

    int Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    void Route(const std::string& path, Answer answer) {
        std::lock_guard lock(mutex_);
        // Serve() works on a copy, so replacing a route does not disturb an answer already on its
        // way.
        routes_[path] = std::move(answer);
    }
    void Release() {
        std::lock_guard lock(mutex_);
        // This is never reset: after one Release(), later answers with holdAfter are sent without
        // a pause.
        released_ = true;
        cv_.notify_all();
    }
    std::vector<std::string> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Run() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            // The 20 ms limit lets an idle server notice stop_ soon, so the destructor does not
            // hang.
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            Serve(fd);
            ::close(fd);
        }
    }

    void Serve(int fd) {
        std::string request;
        char buffer[4096];
        // The head may arrive in pieces, so reading goes on to the blank line. A client silent for
        // two seconds is dropped, since it would block the only thread.
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) return;
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, static_cast<size_t>(n));
        }
        size_t sp1 = request.find(' ');
        size_t sp2 = request.find(' ', sp1 + 1);
        std::string target = request.substr(sp1 + 1, sp2 - sp1 - 1);
        // "/denied?id=1" is looked up as "/denied" but recorded whole. Without a question mark,
        // find gives npos and substr keeps everything.
        std::string path = target.substr(0, target.find('?'));
        Answer answer;
        {
            // The lock covers only the lookup and copy, so the test can still call Route() or
            // Release() while an answer is held.
            std::lock_guard lock(mutex_);
            requests_.push_back(target);
            auto it = routes_.find(path);
            if (it != routes_.end())
                answer = it->second;
            else
                answer = Answer{404, "Not Found", "no such path", {}};
        }
        // A 7-byte body is announced as 1007 bytes when lying, so the client sees the connection
        // close early.
        size_t announced = answer.body.size() + (answer.lieAboutLength ? 1000 : 0);
        std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + answer.reason +
                           "\r\nContent-Length: " + std::to_string(announced) +
                           "\r\nConnection: close\r\n";
        for (const auto& h : answer.headers) head += h + "\r\n";
        head += "\r\n";
        Send(fd, head);
        if (answer.holdAfter < answer.body.size()) {
            Send(fd, answer.body.substr(0, answer.holdAfter));
            std::unique_lock lock(mutex_);
            // The condition is checked under the lock before sleeping, so a Release() that came
            // earlier is not missed.
            cv_.wait(lock, [this] { return released_ || stop_.load(); });
            lock.unlock();
            Send(fd, answer.body.substr(answer.holdAfter));
        } else {
            Send(fd, answer.body);
        }
    }

    static void Send(int fd, const std::string& data) {
        size_t sent = 0;
        while (sent < data.size()) {
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client
            // that hung up into an error instead of a signal that would end the test process.
            ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
    std::map<std::string, Answer> routes_;
    std::vector<std::string> requests_;
};

// A loopback port with nothing listening: bound, then closed.
inline int UnusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace testing_http
