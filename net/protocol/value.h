#pragma once
// The values that named calls, streams, instantiation data and room properties carry.

#include <concepts>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace net {

struct Nil {
    bool operator==(const Nil&) const = default;
};

using Binary = std::vector<std::uint8_t>;
class Value;
using Array = std::vector<Value>;

class Value {
public:
    enum class Type { Nil, Bool, Int, Double, String, Binary, Array };

    Value() = default;
    Value(Nil) {}
    template <class T>
    requires std::same_as<T, bool> Value(T b) : storage_(b) {}
    template <class T>
    requires(std::integral<T> && !std::same_as<T, bool>) Value(T i)
        : storage_(static_cast<std::int64_t>(i)) {}
    Value(float f) : storage_(static_cast<double>(f)) {}
    Value(double d) : storage_(d) {}
    Value(const char* s) : storage_(std::string(s)) {}
    Value(std::string s) : storage_(std::move(s)) {}
    Value(Binary b) : storage_(std::move(b)) {}
    Value(Array a) : storage_(std::move(a)) {}

    Type GetType() const { return static_cast<Type>(storage_.index()); }
    bool IsNil() const { return GetType() == Type::Nil; }
    bool IsBool() const { return GetType() == Type::Bool; }
    bool IsInt() const { return GetType() == Type::Int; }
    bool IsDouble() const { return GetType() == Type::Double; }
    // True for an integer too: a whole-number float may travel as an integer.
    bool IsNumber() const { return IsInt() || IsDouble(); }
    bool IsString() const { return GetType() == Type::String; }
    bool IsBinary() const { return GetType() == Type::Binary; }
    bool IsArray() const { return GetType() == Type::Array; }

    // Accessors return a zero value when the type differs; test the type first where it matters.
    bool AsBool() const;
    std::int64_t AsInt() const;
    double AsDouble() const;  // an integer converts
    const std::string& AsString() const;
    const Binary& AsBinary() const;
    const Array& AsArray() const;

    // Short readable form for log lines, e.g. 3, 2.5, "text", bin(4), [1, 2].
    std::string ToString() const;

    bool operator==(const Value& other) const = default;

private:
    std::variant<Nil, bool, std::int64_t, double, std::string, Binary, Array> storage_;
};

const char* ToString(Value::Type type);

// Room properties: string keys to values.
using Properties = std::map<std::string, Value>;

}  // namespace net
