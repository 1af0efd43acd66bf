/*
 * Keeps one asynchronous hiredis connection going on an Asio loop. Connect resolves the host,
 * opens a context and ties its socket to the loop through an Adapter; the outcome arrives in
 * OnConnected or OnDisconnected, and failures go through Retry, whose timer leads back to Connect.
 * Send passes each command on with a heap-allocated Pending. The resolver, timer and reply
 * callbacks share the alive_ flag, which Stop turns false so that they do nothing afterwards.
 */
#include <utility>  // before Asio: its awaitable header needs std::exchange

#include "net/cluster/redis_connection.h"

#include <hiredis/async.h>
#include <hiredis/hiredis.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

#include "engine/core/log.h"

namespace net::cluster {
namespace asio = boost::asio;

namespace {

constexpr std::chrono::milliseconds kFirstBackoff{100};
constexpr std::chrono::milliseconds kMaxBackoff{1000};

// One command under way, held by hiredis as callback data until OnReply deletes it. Alive is the
// flag current when it was sent, so a later Start does not revive it.
struct Pending {
    RedisConnection::Callback Done;
    bool Persistent = false;
    std::shared_ptr<bool> Alive;
};

void OnReply(redisAsyncContext*, void* reply, void* data) {
    auto* pending = static_cast<Pending*>(data);
    // Stop frees the context, and hiredis then calls this with null for each command still
    // waiting; the flag keeps those callbacks from running.
    if (*pending->Alive && pending->Done) pending->Done(static_cast<const redisReply*>(reply));
    // A subscription's callback stays until the connection goes (then it is called with null).
    if (!pending->Persistent || reply == nullptr) delete pending;
}

}  // namespace

// hiredis's event hooks over the connection's descriptor. hiredis wants "tell me while the
// socket is readable/writable" until it says stop; each wait is re-armed after handling.
struct RedisConnection::Adapter : std::enable_shared_from_this<Adapter> {
    Adapter(asio::io_context& ioc, redisAsyncContext* ac)
        : Descriptor(ioc, ac->c.fd), Context(ac) {}

    static Adapter* Of(void* p) { return static_cast<Adapter*>(p); }
    static void AddRead(void* p) { Of(p)->Reading = true, Of(p)->ArmRead(); }
    // A wait already under way is not cancelled: its handler finds the flag false and returns.
    static void DelRead(void* p) { Of(p)->Reading = false; }
    static void AddWrite(void* p) { Of(p)->Writing = true, Of(p)->ArmWrite(); }
    static void DelWrite(void* p) { Of(p)->Writing = false; }
    // The context is being freed; hiredis closes the descriptor itself.
    static void Cleanup(void* p) {
        Adapter* a = Of(p);
        a->Context = nullptr;
        a->Reading = a->Writing = false;
        // Ends outstanding waits with an error and keeps Asio from closing a descriptor that is
        // not its own.
        a->Descriptor.release();
    }

    void ArmRead() {
        // At most one wait is outstanding per direction. Its handler holds the adapter by
        // shared_ptr, because the connection may replace adapter_ meanwhile.
        if (ReadArmed || !Context) return;
        ReadArmed = true;
        Descriptor.async_wait(asio::posix::stream_descriptor::wait_read,
                              [self = shared_from_this()](const boost::system::error_code& ec) {
                                  self->ReadArmed = false;
                                  if (ec || !self->Context || !self->Reading) return;
                                  redisAsyncHandleRead(self->Context);
                                  // Handling the read may have freed the context, so it is checked
                                  // again. If hiredis already re-armed through AddRead, ReadArmed
                                  // makes this call do nothing.
                                  if (self->Context && self->Reading) self->ArmRead();
                              });
    }
    void ArmWrite() {
        if (WriteArmed || !Context) return;
        WriteArmed = true;
        Descriptor.async_wait(asio::posix::stream_descriptor::wait_write,
                              [self = shared_from_this()](const boost::system::error_code& ec) {
                                  self->WriteArmed = false;
                                  if (ec || !self->Context || !self->Writing) return;
                                  redisAsyncHandleWrite(self->Context);
                                  // A socket is writable nearly all the time, so re-arming without
                                  // Writing set would spin the loop.
                                  if (self->Context && self->Writing) self->ArmWrite();
                              });
    }

    asio::posix::stream_descriptor Descriptor;
    redisAsyncContext* Context;
    bool Reading = false, Writing = false, ReadArmed = false, WriteArmed = false;
};

bool ParseRedisUrl(const std::string& url, std::string& host, std::uint16_t& port) {
    std::string rest = url;
    if (rest.rfind("redis://", 0) == 0) rest = rest.substr(8);
    rest = rest.substr(0, rest.find('/'));
    if (rest.empty()) return false;
    const auto colon = rest.rfind(':');
    long number = 6379;
    if (colon != std::string::npos) {
        char* end = nullptr;
        const std::string digits = rest.substr(colon + 1);
        number = std::strtol(digits.c_str(), &end, 10);
        if (digits.empty() || *end != '\0' || number <= 0 || number > 65535) return false;
        rest = rest.substr(0, colon);
    }
    if (rest.empty()) return false;
    host = rest;
    port = static_cast<std::uint16_t>(number);
    return true;
}

RedisConnection::RedisConnection(asio::io_context& ioc, std::string host, std::uint16_t port,
                                 bool logOutages)
    : ioc_(ioc), host_(std::move(host)), port_(port), retryTimer_(ioc), logOutages_(logOutages) {}

RedisConnection::~RedisConnection() {
    Stop();
}

void RedisConnection::Start() {
    stopped_ = false;
    // A fresh flag, so callbacks left from before a Stop keep seeing their own false one.
    alive_ = std::make_shared<bool>(true);
    Connect();
}

void RedisConnection::Stop() {
    if (stopped_) return;
    stopped_ = true;
    *alive_ = false;
    retryTimer_.cancel();
    up_ = false;
    if (context_) {
        // stopped_ is already set, so an OnDisconnected call made by the free returns without
        // arming a retry.
        redisAsyncContext* c = context_;
        context_ = nullptr;
        redisAsyncFree(c);
    }
}

void RedisConnection::Connect() {
    if (stopped_) return;
    // The name is looked up off the loop; an address literal needs no lookup at all.
    auto resolver = std::make_shared<asio::ip::tcp::resolver>(ioc_);
    // The handler holds the resolver, since destroying it would cancel the lookup.
    resolver->async_resolve(
        host_, std::to_string(port_),
        [this, resolver, alive = alive_](const boost::system::error_code& ec,
                                         asio::ip::tcp::resolver::results_type results) {
            if (!*alive) return;
            if (ec || results.empty())
                return Retry("cannot resolve " + host_ + ": " + ec.message());
            const std::string address = results.begin()->endpoint().address().to_string();
            redisAsyncContext* c = redisAsyncConnect(address.c_str(), port_);
            if (!c) return Retry("out of memory");
            // A connect that fails at once still returns a context, and it has to be freed here.
            if (c->err) {
                const std::string why = c->errstr;
                redisAsyncFree(c);
                return Retry(why);
            }
            context_ = c;
            c->data = this;
            adapter_ = std::make_shared<Adapter>(ioc_, c);
            c->ev.data = adapter_.get();
            c->ev.addRead = Adapter::AddRead;
            c->ev.delRead = Adapter::DelRead;
            c->ev.addWrite = Adapter::AddWrite;
            c->ev.delWrite = Adapter::DelWrite;
            c->ev.cleanup = Adapter::Cleanup;
            redisAsyncSetConnectCallback(c, [](const redisAsyncContext* ac, int status) {
                static_cast<RedisConnection*>(ac->data)->OnConnected(status, ac->errstr);
            });
            redisAsyncSetDisconnectCallback(c, [](const redisAsyncContext* ac, int status) {
                static_cast<RedisConnection*>(ac->data)->OnDisconnected(status, ac->errstr);
            });
            Adapter::AddWrite(adapter_.get());  // the connect completes when the socket is writable
        });
}

void RedisConnection::OnConnected(int status, const char* error) {
    if (stopped_) return;
    if (status != REDIS_OK) {
        context_ = nullptr;  // hiredis frees it after this callback
        return Retry(error ? error : "connect failed");
    }
    // Set before OnUp runs, because Send refuses commands while up_ is false.
    up_ = true;
    backoff_ = kFirstBackoff;
    if (outageLogged_ && logOutages_)
        engine::Log::Info("cluster: Redis at " + host_ + ":" + std::to_string(port_) +
                          " reachable again");
    outageLogged_ = false;
    if (OnUp) OnUp();
}

void RedisConnection::OnDisconnected(int, const char* error) {
    context_ = nullptr;  // freed by hiredis after this callback
    if (stopped_) return;
    // Kept because the next line clears it: OnDown reports only the loss of a connection that was
    // up.
    const bool wasUp = up_;
    up_ = false;
    Retry(error && *error ? error : "connection closed");
    if (wasUp && OnDown) OnDown();
}

void RedisConnection::Retry(const std::string& why) {
    if (stopped_) return;
    up_ = false;
    if (!outageLogged_ && logOutages_)
        engine::Log::Warning("cluster: Redis at " + host_ + ":" + std::to_string(port_) +
                             " unreachable: " + why +
                             "; serving on with what this server knows and retrying");
    outageLogged_ = true;
    retryTimer_.expires_after(backoff_);
    // The waits run 100, 200, 400, 800 and then 1000 ms, and start over once a connect succeeds.
    backoff_ = std::min(backoff_ * 2, kMaxBackoff);
    retryTimer_.async_wait([this, alive = alive_](const boost::system::error_code& ec) {
        if (!ec && *alive) Connect();
    });
}

void RedisConnection::Command(const std::vector<std::string>& args, Callback done) {
    Send(args, std::move(done), false);
}

// A subscription ends with its connection, so the owner has to send it again from OnUp.
void RedisConnection::Subscribe(const std::string& channel, Callback onMessage) {
    Send({"SUBSCRIBE", channel}, std::move(onMessage), true);
}

void RedisConnection::Send(const std::vector<std::string>& args, Callback done, bool persistent) {
    if (!up_ || !context_) {
        if (done) done(nullptr);
        return;
    }
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    argv.reserve(args.size());
    lengths.reserve(args.size());
    // The lengths let arguments hold null bytes. hiredis copies the command into its own buffer,
    // so the pointers need to last only for this call.
    for (const auto& a : args) argv.push_back(a.data()), lengths.push_back(a.size());
    auto* pending = new Pending{std::move(done), persistent, alive_};
    if (redisAsyncCommandArgv(context_, OnReply, pending, static_cast<int>(argv.size()),
                              argv.data(), lengths.data()) != REDIS_OK) {
        // A refused command never reaches OnReply, so it is answered and freed here.
        if (pending->Done) pending->Done(nullptr);
        delete pending;
    }
}

}  // namespace net::cluster
