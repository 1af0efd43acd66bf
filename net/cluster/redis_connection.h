#pragma once
// One connection to Redis on an Asio loop, through hiredis's asynchronous API: commands never
// block the loop. A lost connection is retried with backoff; the outage is logged once.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

struct redisAsyncContext;
struct redisReply;

namespace net::cluster {

class RedisConnection {
public:
    // Called with the reply, or with nullptr when the command failed or the connection went.
    using Callback = std::function<void(const redisReply*)>;

    // `logOutages`: this connection says so in the log when Redis goes and comes back (a node
    // with two connections lets one of them speak).
    RedisConnection(boost::asio::io_context& ioc, std::string host, std::uint16_t port,
                    bool logOutages);
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    void Start();
    // Closes the connection; no callback runs after this returns, and no reconnect follows.
    void Stop();
    bool IsUp() const { return up_; }

    // Queues a command; while the connection is down the callback gets nullptr at once.
    void Command(const std::vector<std::string>& args, Callback done = {});
    // SUBSCRIBE: `onMessage` gets every reply of the subscription until the connection goes.
    void Subscribe(const std::string& channel, Callback onMessage);

    // Each time the connection is (re)established, and each time it is lost.
    std::function<void()> OnUp, OnDown;

private:
    struct Adapter;
    void Connect();
    void OnConnected(int status, const char* error);
    void OnDisconnected(int status, const char* error);
    void Retry(const std::string& why);
    void Send(const std::vector<std::string>& args, Callback done, bool persistent);

    boost::asio::io_context& ioc_;
    std::string host_;
    std::uint16_t port_;
    redisAsyncContext* context_ = nullptr;
    std::shared_ptr<Adapter> adapter_;
    boost::asio::steady_timer retryTimer_;
    std::chrono::milliseconds backoff_{100};
    bool logOutages_;
    bool up_ = false, stopped_ = false, outageLogged_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// "redis://HOST:PORT" (or "HOST:PORT", port 6379 when left out) into its parts.
bool ParseRedisUrl(const std::string& url, std::string& host, std::uint16_t& port);

}  // namespace net::cluster
