/*
 * Finds the receiver registered under a call's name, runs it with the call's details readable
 * through Current, and logs each call it has to drop.
 */
#include "net/client/call_registry.h"

#include "engine/core/log.h"

namespace net {
namespace {
// One per thread, so calls dispatched on different threads do not see each other's details.
thread_local CallInfo currentCall;

std::string TypeList(const std::vector<ArgType>& types) {
    std::string out = "(";
    for (std::size_t i = 0; i < types.size(); ++i)
        out += (i ? ", " : "") + std::string(ToString(types[i]));
    return out + ")";
}

std::string TypeList(const Array& args) {
    std::string out = "(";
    for (std::size_t i = 0; i < args.size(); ++i)
        out += (i ? ", " : "") + std::string(ToString(args[i].GetType()));
    return out + ")";
}
}  // namespace

// The switch has no default, so a compiler can warn about an unhandled type; "?" covers values
// outside the enumeration.
const char* ToString(ArgType type) {
    switch (type) {
        case ArgType::Bool:
            return "bool";
        case ArgType::Int:
            return "int";
        case ArgType::Float:
            return "float";
        case ArgType::String:
            return "string";
        case ArgType::Binary:
            return "binary";
        case ArgType::Array:
            return "array";
        case ArgType::Any:
            return "any";
    }
    return "?";
}

// The reference is to the thread's variable, whose content changes with the next dispatch. Copy it
// to keep it longer.
const CallInfo& CallRegistry::Current() {
    return currentCall;
}

bool CallRegistry::Dispatch(const std::string& name, const Array& args,
                            const CallInfo& info) const {
    auto it = entries_.find(name);
    if (it == entries_.end()) {
        engine::Log::Warning("net: dropped call \"" + name + "\" on object " +
                             std::to_string(info.ViewId) + ": no receiver registered");
        return false;
    }
    // A receiver may dispatch another call. Saving and restoring lets it read its own details
    // again after the inner call returns.
    const CallInfo outer = currentCall;
    currentCall = info;
    const bool ran = it->second.Invoke(args);
    currentCall = outer;
    // The log shows the registered types beside the received ones, such as "expected (int,
    // string), got (int)".
    if (!ran)
        engine::Log::Warning("net: dropped call \"" + name + "\" on object " +
                             std::to_string(info.ViewId) + " from actor " +
                             std::to_string(info.Sender) + ": expected " +
                             TypeList(it->second.Types) + ", got " + TypeList(args));
    return ran;
}

}  // namespace net
