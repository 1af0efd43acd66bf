/*
 * Reads a variant-held value without throwing on a type mismatch: each accessor probes for its own
 * type and falls back to false, zero or a shared empty object when another is held. ToString picks
 * a form by type and reads through those accessors, calling itself for array elements.
 */
#include "net/protocol/value.h"

#include <cstdio>

namespace net {
namespace {
// Accessors that return references need a fallback that outlives the call; a local would dangle.
const std::string kEmptyString;
const Binary kEmptyBinary;
const Array kEmptyArray;
}  // namespace

bool Value::AsBool() const {
    const bool* b = std::get_if<bool>(&storage_);
    return b ? *b : false;
}

std::int64_t Value::AsInt() const {
    if (const auto* i = std::get_if<std::int64_t>(&storage_)) return *i;
    // Doubles don't convert here: a held 2.0 reads as 0, while AsDouble turns an integer 2 into
    // 2.0.
    return 0;
}

double Value::AsDouble() const {
    if (const auto* d = std::get_if<double>(&storage_)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&storage_)) return static_cast<double>(*i);
    return 0.0;
}

const std::string& Value::AsString() const {
    const auto* s = std::get_if<std::string>(&storage_);
    return s ? *s : kEmptyString;
}

const Binary& Value::AsBinary() const {
    const auto* b = std::get_if<Binary>(&storage_);
    return b ? *b : kEmptyBinary;
}

const Array& Value::AsArray() const {
    const auto* a = std::get_if<Array>(&storage_);
    return a ? *a : kEmptyArray;
}

std::string Value::ToString() const {
    // GetType casts the variant's index, so the enum must keep the order of the variant's
    // alternatives.
    switch (GetType()) {
        case Type::Nil:
            return "nil";
        case Type::Bool:
            return AsBool() ? "true" : "false";
        case Type::Int:
            return std::to_string(AsInt());
        case Type::Double: {
            char buf[32];
            // %g keeps six significant digits, so 1234567.0 prints as 1.23457e+06.
            std::snprintf(buf, sizeof buf, "%g", AsDouble());
            return buf;
        }
        case Type::String:
            return "\"" + AsString() + "\"";
        case Type::Binary:
            return "bin(" + std::to_string(AsBinary().size()) + ")";
        case Type::Array: {
            std::string out = "[";
            for (size_t i = 0; i < AsArray().size(); ++i) {
                if (i) out += ", ";
                out += AsArray()[i].ToString();
            }
            return out + "]";
        }
    }
    return "?";
}

const char* ToString(Value::Type type) {
    switch (type) {
        case Value::Type::Nil:
            return "nil";
        case Value::Type::Bool:
            return "bool";
        case Value::Type::Int:
            return "int";
        case Value::Type::Double:
            return "float";
        case Value::Type::String:
            return "string";
        case Value::Type::Binary:
            return "binary";
        case Value::Type::Array:
            return "array";
    }
    return "?";
}

}  // namespace net
