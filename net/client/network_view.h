#pragma once
// The network identity of an object, and its named calls and state streams. Calls arrive
// typed: a handler registered for (int, float) only runs for two arguments of those types (a
// whole-number float may arrive as an integer and is accepted); anything else is logged and
// dropped.

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/core/component.h"
#include "net/client/i_room_client.h"

namespace net {

namespace detail {
template <class T>
bool FromValue(const Value& v, T& out) {
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, bool>) {
        if (!v.IsBool()) return false;
        out = v.AsBool();
    } else if constexpr (std::is_integral_v<D>) {
        if (!v.IsInt()) return false;
        out = static_cast<D>(v.AsInt());
    } else if constexpr (std::is_floating_point_v<D>) {
        if (!v.IsNumber()) return false;
        out = static_cast<D>(v.AsDouble());
    } else if constexpr (std::is_same_v<D, std::string>) {
        if (!v.IsString()) return false;
        out = v.AsString();
    } else if constexpr (std::is_same_v<D, Array>) {
        if (!v.IsArray()) return false;
        out = v.AsArray();
    } else if constexpr (std::is_same_v<D, Binary>) {
        if (!v.IsBinary()) return false;
        out = v.AsBinary();
    } else {
        static_assert(sizeof(D) == 0, "unsupported call argument type");
    }
    return true;
}
template <class Tuple, size_t... I>
bool FromArray(const Array& args, Tuple& t, std::index_sequence<I...>) {
    return (FromValue(args[I], std::get<I>(t)) && ...);
}
}  // namespace detail

class NetworkView : public engine::Component {
public:
    int ViewID = 0;
    int OwnerActorNr = 0;
    bool IsMine = false;
    std::string PrefabName;
    Array InstantiationData;
    // Stream updates per second written by the owner.
    float SendRate = 10;

    void Awake() override;
    void OnDestroy() override;

    template <class... A>
    void RegisterRpc(const std::string& method, std::function<void(A...)> handler) {
        handlers_[method] = [handler = std::move(handler)](const Array& args) {
            if (args.size() != sizeof...(A)) return false;
            std::tuple<std::decay_t<A>...> values;
            if (!detail::FromArray(args, values, std::index_sequence_for<A...>{})) return false;
            std::apply(handler, values);
            return true;
        };
    }
    template <class... A>
    void RPC(const std::string& method, RpcMode mode, A&&... args) {
        RpcArgs(method, mode, Array{Value(std::forward<A>(args))...});
    }
    void RpcArgs(const std::string& method, RpcMode mode, const Array& args);
    // Runs an incoming call on this object; false (logged) for an unknown name or bad arguments.
    bool Receive(const std::string& method, const Array& args);

    // A state stream: the owner's writer is sampled SendRate times a second, copies get reader.
    struct Stream {
        std::function<Array()> write;
        std::function<void(const Array&)> read;
    };
    void Observe(int streamId, Stream stream) { streams_[streamId] = std::move(stream); }
    const std::map<int, Stream>& Streams() const { return streams_; }
    void ReceiveStream(int streamId, const Array& values);

    PlayerInfo Owner() const;
    IRoomClient* Client() const { return client_; }

private:
    IRoomClient* client_ = nullptr;
    std::map<std::string, std::function<bool(const Array&)>> handlers_;
    std::map<int, Stream> streams_;
};

}  // namespace net
