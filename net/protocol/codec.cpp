/*
 * Turns client and server messages into MessagePack bytes and back. A frame is a run of messages
 * laid end to end, each an array holding a type code and then the fields. To encode, EncodeMessage
 * counts the fields with Counter, writes the array header and code, and runs the same Fields list
 * with Writer. To decode, DecodeFrame unpacks one array at a time, ReadClient or ReadServer picks
 * the message by its code, and Reader fills it through Fields. The first error empties the output,
 * so a caller gets a whole frame or nothing. Only a per-thread msgpack zone outlives a call.
 */
#include "net/protocol/codec.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <msgpack.hpp>
#include <type_traits>

namespace net {
namespace {

// ---- the wire layout: each message and record is an array of its fields in this order.
// One list serves the encoder, the decoder and the field counter.

template <class V>
void Fields(V& v, RoomOptions& m) {
    // Position is the only thing that identifies a field, so reordering this list changes the wire
    // format on both sides. Reader fails on an array that is too short but never looks at items
    // past the last field it asks for, so an older reader passes over a field added at the end,
    // while a newer reader refuses the shorter array of an older sender.
    v(m.IsVisible), v(m.IsOpen), v(m.MaxPlayers), v(m.CustomRoomProperties),
        v(m.CustomRoomPropertiesForLobby), v(m.EmptyRoomTtl), v(m.PlayerTtl),
        v(m.CleanupCacheOnLeave), v(m.BroadcastPropsChangeToAll);
}
template <class V>
void Fields(V& v, RoomInfo& m) {
    v(m.Name), v(m.PlayerCount), v(m.MaxPlayers), v(m.IsOpen), v(m.IsVisible), v(m.RemovedFromList),
        v(m.CustomProperties);
}
template <class V>
void Fields(V& v, PlayerInfo& m) {
    v(m.ActorNumber), v(m.NickName);
}

template <class V>
void Fields(V& v, SetNickNameMsg& m) {
    v(m.NickName);
}
template <class V>
void Fields(V& v, JoinLobbyMsg& m) {
    v(m.Lobby);
}
// With no fields to visit, the message is a one-item array holding just its type code.
template <class V>
void Fields(V&, LeaveLobbyMsg&) {}
template <class V>
void Fields(V& v, JoinOrCreateRoomMsg& m) {
    // Options is a record, so it goes out as an array of its own inside the message rather than
    // spread among the other fields.
    v(m.RoomName), v(m.Options), v(m.Lobby), v(m.ExpectedUsers);
}
template <class V>
void Fields(V&, LeaveRoomMsg&) {}
template <class V>
void Fields(V& v, RejoinRoomMsg& m) {
    v(m.RoomName), v(m.ActorNumber), v(m.Secret);
}
template <class V>
void Fields(V& v, SetRoomPropertiesMsg& m) {
    v(m.Props);
}
template <class V>
void Fields(V& v, SetRoomStateMsg& m) {
    v(m.IsOpen), v(m.IsVisible), v(m.MaxPlayers);
}
template <class V>
void Fields(V& v, InstantiateMsg& m) {
    v(m.ViewId), v(m.PrefabName), v(m.Position), v(m.Rotation), v(m.Group), v(m.Data);
}
template <class V>
void Fields(V& v, DestroyMsg& m) {
    v(m.ViewId);
}
template <class V>
void Fields(V& v, RpcMsg& m) {
    // RpcEventMsg has the same shape but carries Sender where this one has Mode, so the two must
    // not be read in place of each other.
    v(m.ViewId), v(m.Mode), v(m.Name), v(m.Args);
}
template <class V>
void Fields(V& v, StreamMsg& m) {
    v(m.ViewId), v(m.Channel), v(m.Values);
}
template <class V>
void Fields(V& v, PingMsg& m) {
    v(m.Token);
}

template <class V>
void Fields(V& v, WelcomeMsg& m) {
    v(m.ProtocolVersion), v(m.ServerName);
}
template <class V>
void Fields(V& v, JoinedLobbyMsg& m) {
    v(m.Lobby);
}
template <class V>
void Fields(V&, LeftLobbyMsg&) {}
template <class V>
void Fields(V& v, RoomListMsg& m) {
    v(m.Full), v(m.Rooms);
}
template <class V>
void Fields(V& v, JoinedRoomMsg& m) {
    v(m.RoomName), v(m.ActorNumber), v(m.Created), v(m.MaxPlayers), v(m.IsOpen), v(m.IsVisible),
        v(m.Props), v(m.Players), v(m.TickPhase), v(m.RejoinSecret), v(m.MasterActor);
}
template <class V>
void Fields(V& v, JoinRoomFailedMsg& m) {
    v(m.Code), v(m.Message);
}
template <class V>
void Fields(V&, LeftRoomMsg&) {}
template <class V>
void Fields(V& v, PlayerEnteredMsg& m) {
    // The player's two fields are laid straight into the message, giving type, ActorNumber,
    // NickName. Passing m.Player whole would wrap them in a nested array and change the format;
    // PlayerReturnedMsg does the same as here.
    v(m.Player.ActorNumber), v(m.Player.NickName);
}
template <class V>
void Fields(V& v, PlayerLeftMsg& m) {
    v(m.ActorNumber);
}
template <class V>
void Fields(V& v, NickChangedMsg& m) {
    v(m.ActorNumber), v(m.NickName);
}
template <class V>
void Fields(V& v, RoomPropertiesChangedMsg& m) {
    v(m.Sender), v(m.Props);
}
template <class V>
void Fields(V& v, PlayerInactiveMsg& m) {
    v(m.ActorNumber);
}
template <class V>
void Fields(V& v, PlayerReturnedMsg& m) {
    v(m.Player.ActorNumber), v(m.Player.NickName);
}
template <class V>
void Fields(V& v, RedirectMsg& m) {
    v(m.Url), v(m.RoomName);
}
template <class V>
void Fields(V& v, RoomStateChangedMsg& m) {
    v(m.IsOpen), v(m.IsVisible), v(m.MaxPlayers), v(m.MasterActor);
}
template <class V>
void Fields(V& v, ObjectCreatedMsg& m) {
    v(m.ViewId), v(m.Owner), v(m.PrefabName), v(m.Position), v(m.Rotation), v(m.Group), v(m.Data);
}
template <class V>
void Fields(V& v, ObjectDestroyedMsg& m) {
    v(m.ViewId);
}
template <class V>
void Fields(V& v, RpcEventMsg& m) {
    v(m.ViewId), v(m.Sender), v(m.Name), v(m.Args);
}
template <class V>
void Fields(V& v, PongMsg& m) {
    v(m.Token);
}
template <class V>
void Fields(V& v, ErrorMsg& m) {
    v(m.Code), v(m.Message);
}

// The type code written for a message and named in its read errors. A message struct without its
// own specialization falls back to Error and still compiles, so a new message needs one here,
// along with its Fields list, a case in ReadClient or ReadServer, and a name in ToString.
template <class M>
constexpr MessageType kTypeOf = MessageType::Error;
template <>
constexpr MessageType kTypeOf<SetNickNameMsg> = MessageType::SetNickName;
template <>
constexpr MessageType kTypeOf<JoinLobbyMsg> = MessageType::JoinLobby;
template <>
constexpr MessageType kTypeOf<LeaveLobbyMsg> = MessageType::LeaveLobby;
template <>
constexpr MessageType kTypeOf<JoinOrCreateRoomMsg> = MessageType::JoinOrCreateRoom;
template <>
constexpr MessageType kTypeOf<LeaveRoomMsg> = MessageType::LeaveRoom;
template <>
constexpr MessageType kTypeOf<SetRoomPropertiesMsg> = MessageType::SetRoomProperties;
template <>
constexpr MessageType kTypeOf<SetRoomStateMsg> = MessageType::SetRoomState;
template <>
constexpr MessageType kTypeOf<RejoinRoomMsg> = MessageType::RejoinRoom;
template <>
constexpr MessageType kTypeOf<InstantiateMsg> = MessageType::Instantiate;
template <>
constexpr MessageType kTypeOf<DestroyMsg> = MessageType::Destroy;
template <>
constexpr MessageType kTypeOf<RpcMsg> = MessageType::Rpc;
// Stream is the one message that both ReadClient and ReadServer accept, with the same code and
// fields in either direction.
template <>
constexpr MessageType kTypeOf<StreamMsg> = MessageType::Stream;
template <>
constexpr MessageType kTypeOf<PingMsg> = MessageType::Ping;
template <>
constexpr MessageType kTypeOf<WelcomeMsg> = MessageType::Welcome;
template <>
constexpr MessageType kTypeOf<JoinedLobbyMsg> = MessageType::JoinedLobby;
template <>
constexpr MessageType kTypeOf<LeftLobbyMsg> = MessageType::LeftLobby;
template <>
constexpr MessageType kTypeOf<RoomListMsg> = MessageType::RoomList;
template <>
constexpr MessageType kTypeOf<JoinedRoomMsg> = MessageType::JoinedRoom;
template <>
constexpr MessageType kTypeOf<JoinRoomFailedMsg> = MessageType::JoinRoomFailed;
template <>
constexpr MessageType kTypeOf<LeftRoomMsg> = MessageType::LeftRoom;
template <>
constexpr MessageType kTypeOf<PlayerEnteredMsg> = MessageType::PlayerEntered;
template <>
constexpr MessageType kTypeOf<PlayerLeftMsg> = MessageType::PlayerLeft;
template <>
constexpr MessageType kTypeOf<NickChangedMsg> = MessageType::NickChanged;
template <>
constexpr MessageType kTypeOf<RoomPropertiesChangedMsg> = MessageType::RoomPropertiesChanged;
template <>
constexpr MessageType kTypeOf<RoomStateChangedMsg> = MessageType::RoomStateChanged;
template <>
constexpr MessageType kTypeOf<PlayerInactiveMsg> = MessageType::PlayerInactive;
template <>
constexpr MessageType kTypeOf<PlayerReturnedMsg> = MessageType::PlayerReturned;
template <>
constexpr MessageType kTypeOf<RedirectMsg> = MessageType::Redirect;
template <>
constexpr MessageType kTypeOf<ObjectCreatedMsg> = MessageType::ObjectCreated;
template <>
constexpr MessageType kTypeOf<ObjectDestroyedMsg> = MessageType::ObjectDestroyed;
template <>
constexpr MessageType kTypeOf<RpcEventMsg> = MessageType::RpcEvent;
template <>
constexpr MessageType kTypeOf<PongMsg> = MessageType::Pong;
template <>
constexpr MessageType kTypeOf<ErrorMsg> = MessageType::Error;

// ---- encoder

struct Sink {
    // The caller's string, appended to and never cleared, which is what lets several messages
    // share one frame. It must outlive the packer.
    std::string& out;
    void write(const char* data, std::size_t size) { out.append(data, size); }
};
using Packer = msgpack::packer<Sink>;

// A visitor for Fields that looks at no value: a nested record or a list counts as one field,
// because it takes one slot in the enclosing array.
struct Counter {
    std::uint32_t count = 0;
    template <class T>
    void operator()(const T&) {
        ++count;
    }
};

// MessagePack puts an array's length before its items, so the fields are counted in a pass of
// their own before any is written. The const_cast is needed because Fields takes a mutable
// reference for Reader's sake; Counter only receives const references, so nothing is changed. A
// PingMsg gives 1, a PlayerInfo 2.
template <class M>
std::uint32_t FieldCount(const M& m) {
    Counter counter;
    Fields(counter, const_cast<M&>(m));
    return counter.count;
}

// Declared ahead because Writer and PackValue call each other: an array value goes through Writer,
// which packs each element with PackValue.
void PackValue(Packer& p, const Value& value);

// msgpack-c sends a whole-number float as an integer, but its range check lets 2^64 itself
// through to an out-of-range conversion to uint64_t. That one value is written here as a float,
// its raw bytes appended through a body call.
constexpr double kTwoTo64 = 18446744073709551616.0;

// A float64 (0xcb) or float32 (0xca) written byte for byte, big-endian as the format has it.
template <class Bits, class F>
void PackRawFloat(Packer& p, F value, unsigned char marker) {
    // The bits are copied with memcpy, as reading a float through an integer pointer is undefined.
    // The shifts then take the highest byte first whatever the host's byte order. 2^64 as a double
    // has the bits 0x43F0000000000000 and goes out as cb 43 f0 and six zero bytes; as a float it
    // is ca 5f 80 00 00.
    Bits bits;
    std::memcpy(&bits, &value, sizeof bits);
    char bytes[1 + sizeof bits] = {static_cast<char>(marker)};
    for (std::size_t i = 0; i < sizeof bits; ++i)
        bytes[1 + i] = static_cast<char>(bits >> (8 * (sizeof bits - 1 - i)));
    p.pack_bin_body(bytes, sizeof bytes);
}

void PackDouble(Packer& p, double d) {
    if (d == kTwoTo64) return PackRawFloat<std::uint64_t>(p, d, 0xcb);
    p.pack_double(d);
}

void PackFloat(Packer& p, float f) {
    // 2^64 is a power of two and so exact in a float as well, which makes this equality test
    // precise.
    if (f == static_cast<float>(kTwoTo64)) return PackRawFloat<std::uint32_t>(p, f, 0xca);
    p.pack_float(f);
}

// The visitor that writes. Overload resolution on a field's type picks its encoding, so a field's
// declared type is part of the format. For strings and containers the header with the size must
// come directly before the contents.
struct Writer {
    Packer& p;

    void operator()(const std::string& s) {
        p.pack_str(s.size()), p.pack_str_body(s.data(), s.size());
    }
    void operator()(bool b) { b ? p.pack_true() : p.pack_false(); }
    // The pack calls for integers choose the shortest form that holds the value, so a small number
    // takes one byte whatever its field's width. That is why Reader checks an integer's value
    // against the field's range and not its encoded width.
    void operator()(std::uint8_t i) { p.pack_uint8(i); }
    void operator()(std::int16_t i) { p.pack_int16(i); }
    void operator()(std::int32_t i) { p.pack_int32(i); }
    void operator()(std::uint32_t i) { p.pack_uint32(i); }
    void operator()(std::int64_t i) { p.pack_int64(i); }
    void operator()(RpcMode m) { p.pack_uint8(static_cast<std::uint8_t>(m)); }
    void operator()(const Value& v) { PackValue(p, v); }
    void operator()(const Array& a) {
        p.pack_array(static_cast<std::uint32_t>(a.size()));
        for (const auto& v : a) PackValue(p, v);
    }
    // Keys are written bare as strings, each directly followed by its value, as a MessagePack map
    // requires.
    void operator()(const Properties& props) {
        p.pack_map(static_cast<std::uint32_t>(props.size()));
        for (const auto& [key, v] : props) (*this)(key), PackValue(p, v);
    }
    void operator()(const std::vector<std::string>& list) {
        p.pack_array(static_cast<std::uint32_t>(list.size()));
        for (const auto& s : list) (*this)(s);
    }
    void operator()(const Vector3& v) {
        p.pack_array(3), PackFloat(p, v.x), PackFloat(p, v.y), PackFloat(p, v.z);
    }
    void operator()(const Quaternion& q) {
        p.pack_array(4), PackFloat(p, q.x), PackFloat(p, q.y), PackFloat(p, q.z), PackFloat(p, q.w);
    }
    // Lists of records. A list of strings takes the plain overload above, since a non-template
    // function wins over an equally good template.
    template <class R>
    void operator()(const std::vector<R>& records) {
        p.pack_array(static_cast<std::uint32_t>(records.size()));
        for (const auto& r : records) (*this)(r);
    }
    // A nested struct becomes an array of its own fields, without a type code, and may itself hold
    // records. The constraint keeps numbers and enums off this template, which has no Fields list
    // for them. The const_cast is harmless because the overloads here only read.
    template <class R>
    requires(std::is_class_v<R>) void operator()(const R& record) {
        p.pack_array(FieldCount(record));
        Fields(*this, const_cast<R&>(record));
    }
};

// Writes a dynamic value with the type it holds. A double that is a whole number may leave as an
// integer, so a value packed as Double 3.0 can come back from ToValue as Int 3; code comparing
// values after a round trip must allow for that.
void PackValue(Packer& p, const Value& value) {
    switch (value.GetType()) {
        case Value::Type::Nil:
            p.pack_nil();
            break;
        case Value::Type::Bool:
            value.AsBool() ? p.pack_true() : p.pack_false();
            break;
        case Value::Type::Int:
            p.pack_int64(value.AsInt());
            break;
        case Value::Type::Double:
            PackDouble(p, value.AsDouble());
            break;
        case Value::Type::String:
            Writer{p}(value.AsString());
            break;
        case Value::Type::Binary: {
            const Binary& b = value.AsBinary();
            p.pack_bin(static_cast<std::uint32_t>(b.size()));
            p.pack_bin_body(reinterpret_cast<const char*>(b.data()),
                            static_cast<std::uint32_t>(b.size()));
            break;
        }
        case Value::Type::Array:
            Writer{p}(value.AsArray());
            break;
    }
}

// Appends one message to the frame. The array length is one more than the field count because the
// type code takes the first slot: an ErrorMsg, with Code and Message, is an array of three.
template <class M>
void EncodeMessage(std::string& frame, const M& m) {
    Sink sink{frame};
    Packer p(sink);
    Writer writer{p};
    p.pack_array(1 + FieldCount(m));
    p.pack_uint8(static_cast<std::uint8_t>(kTypeOf<M>));
    Fields(writer, const_cast<M&>(m));
}

// ---- decoder

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF. A strict reader fails
// on a whole frame for one bad string, so none may pass through to other clients.
bool IsUtf8(const char* data, std::size_t size) {
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size;) {
        // Eight ASCII bytes at a time: long strings are nearly all ASCII, and checked on the
        // server's one thread for every client.
        if (std::uint64_t word; i + 8 <= size) {
            // memcpy allows a read at any alignment. The mask tests the top bit of each of the
            // eight bytes, so byte order does not matter. If one byte is not ASCII, the code below
            // handles a single character and the fast path is tried again from there.
            std::memcpy(&word, s + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the sequence length n, the first bits of the code point cp, and min,
        // the smallest code point that needs that length. A continuation byte in the lead place,
        // or F8 and above, matches no pattern and is refused. For E2 82 AC, n is 3 and cp runs
        // 0x2, 0x82, 0x20AC, which is above 0x800 and accepted.
        std::size_t n;
        unsigned cp, min;
        if ((c & 0xE0) == 0xC0)
            n = 2, cp = c & 0x1F, min = 0x80;
        else if ((c & 0xF0) == 0xE0)
            n = 3, cp = c & 0x0F, min = 0x800;
        else if ((c & 0xF8) == 0xF0)
            n = 4, cp = c & 0x07, min = 0x10000;
        else
            return false;
        // Must come before the loop below, which would otherwise read past the end when a sequence
        // is cut off.
        if (i + n > size) return false;
        for (std::size_t k = 1; k < n; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // The bit patterns alone still admit bad forms. C0 80 decodes to 0, below the minimum 0x80
        // for two bytes, so it is refused as overlong; ED A0 80 decodes to 0xD800, a surrogate.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

// Why `o` is not a value, or nullptr when it is one.
const char* ToValue(const msgpack::object& o, Value& out) {
    // Copies everything out of the unpacked object, so the result does not depend on the frame or
    // the zone. The reasons returned are string literals and need no freeing.
    switch (o.type) {
        case msgpack::type::NIL:
            out = Value();
            return nullptr;
        case msgpack::type::BOOLEAN:
            out = Value(o.via.boolean);
            return nullptr;
        case msgpack::type::POSITIVE_INTEGER:
            // Integers above the int64 maximum are kept as doubles and lose precision. 2^64 - 1
            // rounds to 2^64, the very value PackDouble has to treat apart if it is sent on.
            if (o.via.u64 > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                out = Value(static_cast<double>(o.via.u64));
            else
                out = Value(static_cast<std::int64_t>(o.via.u64));
            return nullptr;
        case msgpack::type::NEGATIVE_INTEGER:
            out = Value(o.via.i64);
            return nullptr;
        case msgpack::type::FLOAT32:
        case msgpack::type::FLOAT64:
            // msgpack-c stores both float widths in f64, so one branch serves the two. NaN and the
            // infinities are refused here at any depth of nesting.
            if (!std::isfinite(o.via.f64)) return "not a finite number";
            out = Value(o.via.f64);
            return nullptr;
        case msgpack::type::STR:
            if (!IsUtf8(o.via.str.ptr, o.via.str.size)) return "string is not valid UTF-8";
            out = Value(std::string(o.via.str.ptr, o.via.str.size));
            return nullptr;
        case msgpack::type::BIN: {
            const auto* p = reinterpret_cast<const std::uint8_t*>(o.via.bin.ptr);
            out = Value(Binary(p, p + o.via.bin.size));
            return nullptr;
        }
        case msgpack::type::ARRAY: {
            // Elements are converted into a separate array and moved over at the end, so out is
            // left alone if one of them fails. The recursion is bounded by the nesting limit that
            // DecodeFrame gives the unpacker.
            Array items(o.via.array.size);
            for (std::uint32_t i = 0; i < o.via.array.size; ++i)
                if (const char* why = ToValue(o.via.array.ptr[i], items[i])) return why;
            out = Value(std::move(items));
            return nullptr;
        }
        default:
            // Properties are a map only at their top level, which Reader handles itself; a map
            // inside a property's value ends up here and is refused.
            return "a map or extension is not a value";
    }
}

// The visitor that reads, walking the items of one array in step with Fields. Errors are sticky:
// after the first one Next returns null, so the remaining fields are left as they were and Fields
// needs no checks. The caller must test Ok() afterwards and drop the message if it is false. Items
// beyond the last field are ignored.
class Reader {
public:
    // The object must already be known to be an array, since its union is read unchecked;
    // DecodeFrame and ReadRecord test that first. The items, the error string and the name are
    // only referred to and must outlive the reader.
    Reader(const msgpack::object& array, std::string& error, const char* what)
        : items_(array.via.array.ptr), size_(array.via.array.size), error_(error), what_(what) {}

    bool Ok() const { return ok_; }
    void Skip(std::uint32_t n) { index_ += n; }

    void operator()(std::string& s) {
        if (const auto* o = Next("string", msgpack::type::STR)) {
            if (!IsUtf8(o->via.str.ptr, o->via.str.size)) return Fail("string is not valid UTF-8");
            s.assign(o->via.str.ptr, o->via.str.size);
        }
    }
    void operator()(bool& b) {
        if (const auto* o = Next("bool", msgpack::type::BOOLEAN)) b = o->via.boolean;
    }
    void operator()(std::uint8_t& i) { ReadInt(i); }
    void operator()(std::int16_t& i) { ReadInt(i); }
    void operator()(std::int32_t& i) { ReadInt(i); }
    void operator()(std::uint32_t& i) { ReadInt(i); }
    void operator()(std::int64_t& i) { ReadInt(i); }
    // Any number above AllBufferedViaServer is refused, so a mode with a higher value needs this
    // bound raised. If the read failed, raw is still 0 and m gets that, which does not matter
    // because the message is dropped.
    void operator()(RpcMode& m) {
        std::uint8_t raw = 0;
        ReadInt(raw);
        if (ok_ && raw > static_cast<std::uint8_t>(RpcMode::AllBufferedViaServer))
            return Fail("unknown call mode");
        m = static_cast<RpcMode>(raw);
    }
    void operator()(Value& v) {
        if (const auto* o = Next("value")) {
            if (const char* why = ToValue(*o, v)) Fail(why);
        }
    }
    // Next has checked that the item is an array, so the value ToValue makes is one too and
    // AsArray fits.
    void operator()(Array& a) {
        if (const auto* o = Next("array", msgpack::type::ARRAY)) {
            Value v;
            if (const char* why = ToValue(*o, v)) return Fail(why);
            a = v.AsArray();
        }
    }
    // Entries are added to props, and when a key occurs twice the later value replaces the
    // earlier. The key is checked for UTF-8 before its value is read, because FailKey copies the
    // key into the error text.
    void operator()(Properties& props) {
        const auto* o = Next("map", msgpack::type::MAP);
        if (!o) return;
        for (std::uint32_t i = 0; i < o->via.map.size; ++i) {
            const auto& kv = o->via.map.ptr[i];
            Value v;
            if (kv.key.type != msgpack::type::STR) return Fail("property key is not a string");
            if (!IsUtf8(kv.key.via.str.ptr, kv.key.via.str.size))
                return Fail("property key is not valid UTF-8");
            if (const char* why = ToValue(kv.val, v)) return FailKey(kv.key, why);
            props[std::string(kv.key.via.str.ptr, kv.key.via.str.size)] = std::move(v);
        }
    }
    void operator()(std::vector<std::string>& list) {
        const auto* o = Next("array of strings", msgpack::type::ARRAY);
        if (!o) return;
        for (std::uint32_t i = 0; i < o->via.array.size; ++i) {
            const auto& e = o->via.array.ptr[i];
            if (e.type != msgpack::type::STR) return Fail("array of strings holds a non-string");
            if (!IsUtf8(e.via.str.ptr, e.via.str.size)) return Fail("string is not valid UTF-8");
            list.emplace_back(e.via.str.ptr, e.via.str.size);
        }
    }
    void operator()(Vector3& v) { ReadFloats({&v.x, &v.y, &v.z}); }
    void operator()(Quaternion& q) { ReadFloats({&q.x, &q.y, &q.z, &q.w}); }
    template <class R>
    void operator()(std::vector<R>& records) {
        const auto* o = Next("array of records", msgpack::type::ARRAY);
        if (!o) return;
        // All records are created first and filled in place. After a failure the loop stops,
        // leaving the rest at their defaults in a message that will be dropped.
        records.resize(o->via.array.size);
        for (std::uint32_t i = 0; i < o->via.array.size && ok_; ++i)
            ReadRecord(o->via.array.ptr[i], records[i]);
    }
    template <class R>
    requires(std::is_class_v<R>) void operator()(R& record) {
        if (const auto* o = Next("record", msgpack::type::ARRAY)) ReadRecord(*o, record);
    }

private:
    // The one place that moves on to the next item. It returns null both after an earlier failure
    // and when the array has run out, so callers need only test the pointer. The expected kind is
    // noted for the error text.
    const msgpack::object* Next(const char* expected) {
        if (!ok_) return nullptr;
        if (index_ >= size_) {
            Fail("missing field");
            return nullptr;
        }
        current_ = expected;
        return &items_[index_++];
    }
    const msgpack::object* Next(const char* expected, msgpack::type::object_type type) {
        const auto* o = Next(expected);
        if (o && o->type != type) {
            Fail("wrong type");
            return nullptr;
        }
        return o;
    }
    // Only integers are taken: a float, even a whole one, is a wrong type, and so is an unsigned
    // number above the int64 maximum.
    template <class I>
    void ReadInt(I& out) {
        const auto* o = Next("integer");
        if (!o) return;
        std::int64_t v = 0;
        if (o->type == msgpack::type::POSITIVE_INTEGER &&
            o->via.u64 <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            v = static_cast<std::int64_t>(o->via.u64);
        else if (o->type == msgpack::type::NEGATIVE_INTEGER)
            v = o->via.i64;
        else
            return Fail("wrong type");
        // The upper bound is compared unsigned, and only for positive v; without that guard -1
        // would turn into 2^64 - 1 and fail even for a signed field. So 300 is out of range for a
        // uint8 field by the second test and -1 by the first, while -1 passes for an int16 field.
        if (v < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
            (v > 0 && static_cast<std::uint64_t>(v) >
                          static_cast<std::uint64_t>(std::numeric_limits<I>::max())))
            return Fail("integer out of range");
        out = static_cast<I>(v);
    }
    // Reads a fixed number of components into the given floats, in order. Integers are accepted as
    // well, since a whole number such as 1.0 may have been sent as one. The size check comes first
    // because the loop indexes the array without looking at its length.
    void ReadFloats(std::initializer_list<float*> targets) {
        const auto* o = Next("array of numbers", msgpack::type::ARRAY);
        if (!o) return;
        if (o->via.array.size != targets.size()) return Fail("wrong number of components");
        std::uint32_t i = 0;
        for (float* t : targets) {
            Value v;
            if (const char* why = ToValue(o->via.array.ptr[i++], v)) return Fail(why);
            if (!v.IsNumber()) return Fail("component is not a number");
            const double d = v.AsDouble();
            // Converting a double outside float's range is undefined, so it is refused before the
            // cast: 1e39 is a finite double but exceeds the float maximum of about 3.4e38.
            if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
                return Fail("component is not a finite number within float range");
            *t = static_cast<float>(d);
        }
    }
    // A nested record gets its own Reader and so its own field count: an error inside it names the
    // outer message but numbers the field within the record. The inner reader has already written
    // the shared error text, so only the flag is passed up; calling Fail here would overwrite the
    // more exact reason.
    template <class R>
    void ReadRecord(const msgpack::object& o, R& record) {
        if (o.type != msgpack::type::ARRAY) return Fail("record is not an array");
        Reader inner(o, error_, what_);
        Fields(inner, record);
        if (!inner.ok_) ok_ = false;
    }
    // Names the property whose value is bad, cut short: it goes into a reply and a log line.
    void FailKey(const msgpack::object& key, const char* why) {
        // Cutting at 40 bytes could split a character, so the loop steps back until the first byte
        // left out is not a continuation byte. If a two-byte character sits at offsets 39 and 40,
        // n goes from 40 to 39 and the character is dropped whole. A key of 40 bytes or fewer is
        // kept entire.
        std::size_t n = std::min<std::size_t>(key.via.str.size, 40);
        while (n > 0 && n < key.via.str.size &&
               (static_cast<unsigned char>(key.via.str.ptr[n]) & 0xC0) == 0x80)
            --n;
        const std::string name(key.via.str.ptr, n);
        Fail(("property \"" + name + "\": " + why).c_str());
    }
    // Only the first failure is recorded. The text is built at once, so why may point into a
    // temporary, as it does when FailKey calls. An integer in the string field of a SetNickName
    // gives "SetNickName field 2 (string): wrong type", the type code being counted as the first
    // item.
    void Fail(const char* why) {
        if (!ok_) return;
        ok_ = false;
        error_ =
            std::string(what_) + " field " + std::to_string(index_) + " (" + current_ + "): " + why;
    }

    const msgpack::object* items_;
    std::uint32_t size_;
    // The number of items consumed so far, which is also the index of the next one.
    std::uint32_t index_ = 0;
    std::string& error_;
    const char* what_;
    const char* current_ = "";
    bool ok_ = true;
};

// Reads into a fresh message and adds it to out only if every field was good, so no half-filled
// message is ever stored.
template <class M, class Variant>
bool ReadMessage(const msgpack::object& array, std::vector<Variant>& out, std::string& error) {
    M m;
    Reader reader(array, error, ToString(kTypeOf<M>));
    reader.Skip(1);  // the type code
    Fields(reader, m);
    if (!reader.Ok()) return false;
    out.emplace_back(std::move(m));
    return true;
}

// Lists the messages a client may send. A code that belongs only to the server falls to the
// default and fails the frame just as an unknown number does.
bool ReadClient(MessageType type, const msgpack::object& a, std::vector<ClientMessage>& out,
                std::string& error) {
    switch (type) {
        case MessageType::SetNickName:
            return ReadMessage<SetNickNameMsg>(a, out, error);
        case MessageType::JoinLobby:
            return ReadMessage<JoinLobbyMsg>(a, out, error);
        case MessageType::LeaveLobby:
            return ReadMessage<LeaveLobbyMsg>(a, out, error);
        case MessageType::JoinOrCreateRoom:
            return ReadMessage<JoinOrCreateRoomMsg>(a, out, error);
        case MessageType::LeaveRoom:
            return ReadMessage<LeaveRoomMsg>(a, out, error);
        case MessageType::SetRoomProperties:
            return ReadMessage<SetRoomPropertiesMsg>(a, out, error);
        case MessageType::SetRoomState:
            return ReadMessage<SetRoomStateMsg>(a, out, error);
        case MessageType::RejoinRoom:
            return ReadMessage<RejoinRoomMsg>(a, out, error);
        case MessageType::Instantiate:
            return ReadMessage<InstantiateMsg>(a, out, error);
        case MessageType::Destroy:
            return ReadMessage<DestroyMsg>(a, out, error);
        case MessageType::Rpc:
            return ReadMessage<RpcMsg>(a, out, error);
        case MessageType::Stream:
            return ReadMessage<StreamMsg>(a, out, error);
        case MessageType::Ping:
            return ReadMessage<PingMsg>(a, out, error);
        default:
            error = "unknown message type " + std::to_string(static_cast<int>(type));
            return false;
    }
}

// The counterpart for messages sent by the server, with out holding ServerMessage instead.
bool ReadServer(MessageType type, const msgpack::object& a, std::vector<ServerMessage>& out,
                std::string& error) {
    switch (type) {
        case MessageType::Welcome:
            return ReadMessage<WelcomeMsg>(a, out, error);
        case MessageType::JoinedLobby:
            return ReadMessage<JoinedLobbyMsg>(a, out, error);
        case MessageType::LeftLobby:
            return ReadMessage<LeftLobbyMsg>(a, out, error);
        case MessageType::RoomList:
            return ReadMessage<RoomListMsg>(a, out, error);
        case MessageType::JoinedRoom:
            return ReadMessage<JoinedRoomMsg>(a, out, error);
        case MessageType::JoinRoomFailed:
            return ReadMessage<JoinRoomFailedMsg>(a, out, error);
        case MessageType::LeftRoom:
            return ReadMessage<LeftRoomMsg>(a, out, error);
        case MessageType::PlayerEntered:
            return ReadMessage<PlayerEnteredMsg>(a, out, error);
        case MessageType::PlayerLeft:
            return ReadMessage<PlayerLeftMsg>(a, out, error);
        case MessageType::NickChanged:
            return ReadMessage<NickChangedMsg>(a, out, error);
        case MessageType::RoomPropertiesChanged:
            return ReadMessage<RoomPropertiesChangedMsg>(a, out, error);
        case MessageType::RoomStateChanged:
            return ReadMessage<RoomStateChangedMsg>(a, out, error);
        case MessageType::PlayerInactive:
            return ReadMessage<PlayerInactiveMsg>(a, out, error);
        case MessageType::PlayerReturned:
            return ReadMessage<PlayerReturnedMsg>(a, out, error);
        case MessageType::Redirect:
            return ReadMessage<RedirectMsg>(a, out, error);
        case MessageType::ObjectCreated:
            return ReadMessage<ObjectCreatedMsg>(a, out, error);
        case MessageType::ObjectDestroyed:
            return ReadMessage<ObjectDestroyedMsg>(a, out, error);
        case MessageType::RpcEvent:
            return ReadMessage<RpcEventMsg>(a, out, error);
        case MessageType::Stream:
            return ReadMessage<StreamMsg>(a, out, error);
        case MessageType::Pong:
            return ReadMessage<PongMsg>(a, out, error);
        case MessageType::Error:
            return ReadMessage<ErrorMsg>(a, out, error);
        default:
            error = "unknown message type " + std::to_string(static_cast<int>(type));
            return false;
    }
}

// Tells the unpacker to let strings and binary data point into the frame instead of copying them
// to the zone. The frame must therefore stay unchanged while its objects are read; Reader and
// ToValue make the lasting copies.
bool ReferenceAll(msgpack::type::object_type, std::size_t, void*) {
    return true;
}

// Shared by both directions, with read supplying the set of messages allowed. On success out holds
// the messages in frame order; on failure it is empty and error says why, even if earlier messages
// in the frame were good.
template <class Variant, class ReadFn>
bool DecodeFrame(std::string_view frame, std::vector<Variant>& out, std::string& error,
                 std::size_t maxItems, ReadFn read) {
    out.clear();
    if (frame.empty()) {
        error = "empty frame";
        return false;
    }
    // Each item takes at least one byte, so a frame cannot hold more items than bytes. A five-byte
    // frame dd ff ff ff ff announces an array of 4294967295 items; with the limit at 5 or less the
    // unpacker throws instead of reserving room for them. The last two limits allow extensions no
    // data and nesting 32 levels.
    const std::size_t items = std::min(maxItems, frame.size());
    msgpack::unpack_limit limit(items, items, frame.size(), frame.size(), 0, 32);
    // The decoded messages own copies of what they need, so the zone is dead once the frame is
    // read: one per thread, emptied after each frame, spares an 8 KiB allocation per frame.
    thread_local msgpack::zone zone;
    // A destructor does the emptying so that it happens on every way out, early returns and
    // exceptions included. Objects unpacked from the zone must not be used after that.
    struct EmptyAfter {
        msgpack::zone& z;
        ~EmptyAfter() { z.clear(); }
    } emptyAfter{zone};
    // unpack moves offset past the message it has read, which is how the loop finds the next.
    // Leftover bytes that do not form a whole object make it throw, and the entire frame is
    // refused.
    std::size_t offset = 0;
    try {
        while (offset < frame.size()) {
            msgpack::object o = msgpack::unpack(zone, frame.data(), frame.size(), offset,
                                                ReferenceAll, nullptr, limit);
            // The order matters: the array must be known to have an item before item 0 is looked
            // at. Codes are written as one byte, so a larger number is refused before the cast
            // could turn it into some other type.
            if (o.type != msgpack::type::ARRAY || o.via.array.size == 0 ||
                o.via.array.ptr[0].type != msgpack::type::POSITIVE_INTEGER ||
                o.via.array.ptr[0].via.u64 > 255) {
                error = "message is not an array starting with its type";
                out.clear();
                return false;
            }
            if (!read(static_cast<MessageType>(o.via.array.ptr[0].via.u64), o, out, error)) {
                out.clear();
                return false;
            }
        }
    } catch (const std::exception& e) {
        // Malformed, truncated or over-limit input arrives here as an exception from the unpacker,
        // whereas a bad field is reported by Reader without throwing.
        error = std::string("undecodable MessagePack: ") + e.what();
        out.clear();
        return false;
    }
    return true;
}

}  // namespace

// Appends to frame without clearing it, so calling this repeatedly builds a frame of several
// messages, which DecodeClientFrame returns in the same order.
void Encode(std::string& frame, const ClientMessage& message) {
    std::visit([&](const auto& m) { EncodeMessage(frame, m); }, message);
}

void Encode(std::string& frame, const ServerMessage& message) {
    std::visit([&](const auto& m) { EncodeMessage(frame, m); }, message);
}

// Writes a bare value, with no enclosing array or type code, in the same form it has as a field of
// a message.
void EncodeValue(std::string& out, const Value& value) {
    Sink sink{out};
    Packer p(sink);
    PackValue(p, value);
}

bool DecodeClientFrame(std::string_view frame, std::vector<ClientMessage>& out, std::string& error,
                       std::size_t maxItems) {
    return DecodeFrame(frame, out, error, maxItems, ReadClient);
}

bool DecodeServerFrame(std::string_view frame, std::vector<ServerMessage>& out, std::string& error,
                       std::size_t maxItems) {
    return DecodeFrame(frame, out, error, maxItems, ReadServer);
}

// decay_t is essential: m is a const reference, and kTypeOf of a reference type would match the
// general template and give Error for every message.
MessageType TypeOf(const ClientMessage& message) {
    return std::visit([](const auto& m) { return kTypeOf<std::decay_t<decltype(m)>>; }, message);
}

MessageType TypeOf(const ServerMessage& message) {
    return std::visit([](const auto& m) { return kTypeOf<std::decay_t<decltype(m)>>; }, message);
}

// The names are literals, so Reader can hold the pointer without copying.
const char* ToString(MessageType type) {
    switch (type) {
        case MessageType::SetNickName:
            return "SetNickName";
        case MessageType::JoinLobby:
            return "JoinLobby";
        case MessageType::LeaveLobby:
            return "LeaveLobby";
        case MessageType::JoinOrCreateRoom:
            return "JoinOrCreateRoom";
        case MessageType::LeaveRoom:
            return "LeaveRoom";
        case MessageType::SetRoomProperties:
            return "SetRoomProperties";
        case MessageType::SetRoomState:
            return "SetRoomState";
        case MessageType::RejoinRoom:
            return "RejoinRoom";
        case MessageType::Instantiate:
            return "Instantiate";
        case MessageType::Destroy:
            return "Destroy";
        case MessageType::Rpc:
            return "Rpc";
        case MessageType::Stream:
            return "Stream";
        case MessageType::Ping:
            return "Ping";
        case MessageType::Welcome:
            return "Welcome";
        case MessageType::JoinedLobby:
            return "JoinedLobby";
        case MessageType::LeftLobby:
            return "LeftLobby";
        case MessageType::RoomList:
            return "RoomList";
        case MessageType::JoinedRoom:
            return "JoinedRoom";
        case MessageType::JoinRoomFailed:
            return "JoinRoomFailed";
        case MessageType::LeftRoom:
            return "LeftRoom";
        case MessageType::PlayerEntered:
            return "PlayerEntered";
        case MessageType::PlayerLeft:
            return "PlayerLeft";
        case MessageType::NickChanged:
            return "NickChanged";
        case MessageType::RoomPropertiesChanged:
            return "RoomPropertiesChanged";
        case MessageType::RoomStateChanged:
            return "RoomStateChanged";
        case MessageType::PlayerInactive:
            return "PlayerInactive";
        case MessageType::PlayerReturned:
            return "PlayerReturned";
        case MessageType::Redirect:
            return "Redirect";
        case MessageType::ObjectCreated:
            return "ObjectCreated";
        case MessageType::ObjectDestroyed:
            return "ObjectDestroyed";
        case MessageType::RpcEvent:
            return "RpcEvent";
        case MessageType::Pong:
            return "Pong";
        case MessageType::Error:
            return "Error";
    }
    // Reached for a number that matches no case. Leaving out a default in the switch lets
    // compilers warn when an enumerator has no name here.
    return "unknown";
}

}  // namespace net
