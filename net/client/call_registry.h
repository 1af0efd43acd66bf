#pragma once
// Typed named calls: a receiver registers a handler with its parameter types; a call whose
// arguments do not fit (count or types) is logged and dropped. A declared float accepts an
// integer, because MessagePack carries a whole-number float as an integer.

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "net/protocol/value.h"

namespace net {

enum class ArgType { Bool, Int, Float, String, Binary, Array, Any };
const char* ToString(ArgType type);

namespace detail {

template <class T>
using Bare = std::remove_cvref_t<T>;

template <class T>
constexpr ArgType ArgTypeOf() {
    using U = Bare<T>;
    if constexpr (std::is_same_v<U, bool>)
        return ArgType::Bool;
    else if constexpr (std::is_integral_v<U>)
        return ArgType::Int;
    else if constexpr (std::is_floating_point_v<U>)
        return ArgType::Float;
    else if constexpr (std::is_same_v<U, std::string>)
        return ArgType::String;
    else if constexpr (std::is_same_v<U, Binary>)
        return ArgType::Binary;
    else if constexpr (std::is_same_v<U, Array>)
        return ArgType::Array;
    else {
        static_assert(
            std::is_same_v<U, Value>,
            "call parameters are bool, integers, floats, std::string, Binary, Array or Value");
        return ArgType::Any;
    }
}

template <class T>
bool Accepts(const Value& v) {
    using U = Bare<T>;
    if constexpr (std::is_same_v<U, bool>)
        return v.IsBool();
    else if constexpr (std::is_integral_v<U>)
        return v.IsInt() && v.AsInt() >= static_cast<std::int64_t>(std::numeric_limits<U>::min()) &&
               (v.AsInt() < 0 || static_cast<std::uint64_t>(v.AsInt()) <=
                                     static_cast<std::uint64_t>(std::numeric_limits<U>::max()));
    else if constexpr (std::is_floating_point_v<U>)
        return v.IsNumber();
    else if constexpr (std::is_same_v<U, std::string>)
        return v.IsString();
    else if constexpr (std::is_same_v<U, Binary>)
        return v.IsBinary();
    else if constexpr (std::is_same_v<U, Array>)
        return v.IsArray();
    else
        return true;
}

template <class T>
Bare<T> Convert(const Value& v) {
    using U = Bare<T>;
    if constexpr (std::is_same_v<U, bool>)
        return v.AsBool();
    else if constexpr (std::is_integral_v<U>)
        return static_cast<U>(v.AsInt());
    else if constexpr (std::is_floating_point_v<U>)
        return static_cast<U>(v.AsDouble());
    else if constexpr (std::is_same_v<U, std::string>)
        return v.AsString();
    else if constexpr (std::is_same_v<U, Binary>)
        return v.AsBinary();
    else if constexpr (std::is_same_v<U, Array>)
        return v.AsArray();
    else
        return v;
}

template <class F>
struct Signature : Signature<decltype(&F::operator())> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const> {
    using Args = std::tuple<A...>;
};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...)> {
    using Args = std::tuple<A...>;
};
template <class R, class... A>
struct Signature<R (*)(A...)> {
    using Args = std::tuple<A...>;
};

}  // namespace detail

// Where a call came from, readable by a handler while it runs.
struct CallInfo {
    std::int32_t ViewId = 0;
    std::int32_t Sender = 0;  // actor number; the local player's for a local-first call
};

class CallRegistry {
public:
    // Registers `handler` under `name`; its parameter list is the call's signature.
    // A second registration of the same name replaces the first.
    template <class F>
    void Register(std::string name, F handler) {
        RegisterTyped(std::move(name), std::move(handler),
                      static_cast<typename detail::Signature<std::decay_t<F>>::Args*>(nullptr));
    }
    void Unregister(const std::string& name) { entries_.erase(name); }
    bool Has(const std::string& name) const { return entries_.count(name) != 0; }

    // Runs the handler for `name` when the arguments fit its signature. Otherwise logs a warning
    // naming `where` and returns false.
    bool Dispatch(const std::string& name, const Array& args, const CallInfo& info) const;

    // The call being dispatched (valid inside a handler).
    static const CallInfo& Current();

private:
    struct Entry {
        std::vector<ArgType> Types;
        std::function<bool(const Array&)> Invoke;  // false: the arguments do not fit
    };

    template <class F, class... A>
    void RegisterTyped(std::string name, F handler, std::tuple<A...>*) {
        Entry entry;
        entry.Types = {detail::ArgTypeOf<A>()...};
        entry.Invoke = [handler = std::move(handler)](const Array& args) mutable {
            if (args.size() != sizeof...(A)) return false;
            return Call<A...>(handler, args, std::index_sequence_for<A...>{});
        };
        entries_[std::move(name)] = std::move(entry);
    }

    template <class... A, class F, std::size_t... I>
    static bool Call(F& handler, const Array& args, std::index_sequence<I...>) {
        if (!(detail::Accepts<A>(args[I]) && ...)) return false;
        handler(detail::Convert<A>(args[I])...);
        return true;
    }

    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace net
