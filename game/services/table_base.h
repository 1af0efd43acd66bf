#pragma once
// Small key/value tables filled with the scenes (city name -> weather city number, site
// name -> web address). The map is built from the pair list on first use and kept.

#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"

namespace game {
namespace Serialize {

template <class TKey, class TValue>
struct KeyAndValue {
    TKey Key{};
    TValue Value{};

    KeyAndValue() = default;
    KeyAndValue(TKey key, TValue value) : Key(std::move(key)), Value(std::move(value)) {}
    explicit KeyAndValue(std::pair<TKey, TValue> pair)
        : Key(std::move(pair.first)), Value(std::move(pair.second)) {}
};

template <class TKey, class TValue, class Type>
class TableBase {
public:
    using Map = std::map<TKey, TValue>;

    // The map of `list`, built on the first call and the same object ever after. A key that
    // occurs twice is an authoring error: it is logged, nothing is kept, the next call tries
    // again, and the caller gets an empty map meanwhile.
    const Map& GetTable() {
        if (table) return *table;
        Map built;
        for (const Type& pair : list) {
            if (!built.emplace(pair.Key, pair.Value).second) {
                engine::Log::Error("Table has the key '" + KeyText(pair.Key) +
                                   "' more than once; the table is left empty");
                return empty_;
            }
        }
        table = std::move(built);
        return *table;
    }
    std::vector<Type>& GetList() { return list; }

    std::vector<Type> list;
    std::optional<Map> table;

private:
    static std::string KeyText(const TKey& key) {
        std::ostringstream s;
        s << key;
        return s.str();
    }
    inline static const Map empty_{};
};

struct StringIntPair : KeyAndValue<std::string, int32_t> {
    StringIntPair(std::string key, int32_t value) : KeyAndValue(std::move(key), value) {}
};
struct StringStringPair : KeyAndValue<std::string, std::string> {
    StringStringPair(std::string key, std::string value)
        : KeyAndValue(std::move(key), std::move(value)) {}
};

class StringIntTable : public TableBase<std::string, int32_t, StringIntPair> {};
class StringStringTable : public TableBase<std::string, std::string, StringStringPair> {};

}  // namespace Serialize

using Serialize::StringIntTable;
using Serialize::StringStringTable;

}  // namespace game
