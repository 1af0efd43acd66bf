#pragma once
// MessagePack encoding of the room service's messages. A frame is one WebSocket binary message
// holding one or more encoded messages back to back, so a sender can append already-encoded
// messages to a frame without touching them again.

#include <string>
#include <string_view>
#include <vector>

#include "net/protocol/messages.h"

namespace net {

// Appends one encoded message to `frame`.
void Encode(std::string& frame, const ClientMessage& message);
void Encode(std::string& frame, const ServerMessage& message);

template <class M>
std::string EncodeOne(const M& message) {
    std::string out;
    Encode(out, message);
    return out;
}

// Appends one encoded value (the form used inside call arguments and streams).
void EncodeValue(std::string& out, const Value& value);

// Decodes a whole frame. On any malformed message the frame is refused whole: returns false,
// leaves `out` empty and says why in `error`. `maxItems` bounds the elements of any one array
// or map so a hostile length field cannot make the decoder allocate much.
bool DecodeClientFrame(std::string_view frame, std::vector<ClientMessage>& out, std::string& error,
                       std::size_t maxItems = 65536);
bool DecodeServerFrame(std::string_view frame, std::vector<ServerMessage>& out, std::string& error,
                       std::size_t maxItems = 1 << 20);

MessageType TypeOf(const ClientMessage& message);
MessageType TypeOf(const ServerMessage& message);
const char* ToString(MessageType type);

}  // namespace net
