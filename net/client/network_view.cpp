/*
 * Gives a game object its network identity and moves its streams between the owner and the copies.
 * On the owner, Update counts real time and lets WriteStreams send what has changed. On a copy,
 * ReceiveStream stores a transform target that FollowTransform approaches frame by frame, or
 * passes other channels to their readers. mine_ decides which side runs, and until Identify has
 * supplied a client and a non-zero id, Update does neither.
 */
#include "net/client/network_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace net {

namespace detail {
// Returns a reference to the pointer itself, so that a room client can set it before a build and
// restore it after; each thread has its own.
PendingIdentity*& CurrentPendingIdentity() {
    thread_local PendingIdentity* pending = nullptr;
    return pending;
}
}  // namespace detail

namespace {
// ReceiveStream reads these seven numbers back by position, so both must keep the same order.
Array PackTransform(const engine::Transform& t) {
    const engine::Vector3 p = t.position();
    const engine::Quaternion q = t.rotation();
    return {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
}
}  // namespace

NetworkView::NetworkView() {
    if (auto* pending = detail::CurrentPendingIdentity())
        Identify(pending->Client, pending->ViewId, pending->Owner, pending->Mine, pending->Data);
    // The writer captures only this; transform() is first called when WriteStreams runs it, not
    // during construction.
    transform_.Writer = [this](Array& values) { values = PackTransform(*transform()); };
}

NetworkView::~NetworkView() = default;

void NetworkView::Identify(IRoomClient* client, std::int32_t viewId, std::int32_t owner, bool mine,
                           Array data) {
    client_ = client;
    viewId_ = viewId;
    owner_ = owner;
    mine_ = mine;
    data_ = std::move(data);
}

Player NetworkView::Owner() const {
    if (!client_) return {};
    for (const Player& p : client_->PlayerList())
        if (p.ActorNumber == owner_) return p;
    // The owner is no longer listed: the number is kept and the name left empty.
    return {owner_, "", false};
}

void NetworkView::RPCArgs(const std::string& name, RpcMode mode, const Array& args) {
    if (!client_) {
        engine::Log::Warning("net: call \"" + name +
                             "\" on an object that is not networked; dropped");
        return;
    }
    client_->SendRpc(*this, mode, name, args);
}

// A channel is just the position in streams_ plus one, so owner and copies must observe the same
// streams in the same order.
void NetworkView::Observe(StreamWriter writer, StreamReader reader) {
    streams_.push_back({std::move(writer), std::move(reader), {}, false});
}

void NetworkView::ReceiveRpc(const RpcEventMsg& call) {
    calls_.Dispatch(call.Name, call.Args, {call.ViewId, call.Sender});
}

void NetworkView::ReceiveStream(const StreamMsg& stream) {
    if (mine_) return;
    if (stream.Channel == 0) {
        const Array& v = stream.Values;
        // A peer's NaN or out-of-float-range number would carry the copy, and all it draws, off
        // into undefined arithmetic: such a tick is dropped like a malformed one.
        auto usable = [](const Value& x) {
            // NaN fails this comparison, as infinity does; 1e39 is a valid double but is refused
            // too, because it does not fit a float.
            return x.IsNumber() && std::fabs(x.AsDouble()) <= std::numeric_limits<float>::max();
        };
        if (v.size() != 7 || !std::all_of(v.begin(), v.end(), usable)) {
            engine::Log::Warning("net: dropped a transform stream for object " +
                                 std::to_string(viewId_) + ": expected 7 finite numbers");
            return;
        }
        auto f = [&](int i) { return static_cast<float>(v[i].AsDouble()); };
        targetPosition_ = {f(0), f(1), f(2)};
        targetRotation_ = {f(3), f(4), f(5), f(6)};
        const float distance = engine::Vector3::Distance(transform()->position(), targetPosition_);
        // By default the gap closes in about one send interval: 2 units at SendRate 10 give 20
        // units per second, so 0.1 s. The floor of 1 keeps a copy moving when its SendRate is 0.
        followSpeed_ = SmoothingSpeed > 0 ? SmoothingSpeed : distance * std::max(SendRate, 1.0f);
        hasTarget_ = true;
        return;
    }
    const std::size_t index = stream.Channel - 1u;
    if (index >= streams_.size()) {
        engine::Log::Warning("net: dropped stream " + std::to_string(stream.Channel) +
                             " for object " + std::to_string(viewId_) + ": nothing observes it");
        return;
    }
    if (streams_[index].Reader) streams_[index].Reader(stream.Values);
}

void NetworkView::Update() {
    const float dt = world().time().unscaledDeltaTime;
    if (!client_ || viewId_ == 0) return;
    if (!mine_) return FollowTransform(dt);
    sinceSend_ += dt;
    if (SendRate <= 0 || sinceSend_ < 1.0 / SendRate) return;
    // Keeping the remainder holds the rhythm, and a long frame still causes a single send: at
    // SendRate 10, 0.25 s leaves about 0.05 s.
    sinceSend_ = std::fmod(sinceSend_, 1.0 / SendRate);
    WriteStreams();
}

void NetworkView::WriteStreams() {
    auto send = [&](Observed& s, std::uint8_t channel) {
        Array values;
        s.Writer(values);
        if (s.Sent && !resend_ && values == s.LastSent) return;  // unchanged: nothing to say
        client_->SendStream(*this, channel, values);
        s.LastSent = std::move(values);
        s.Sent = true;
    };
    if (SyncTransform) send(transform_, 0);
    // A stream without a writer is skipped but keeps its number, so later channels do not shift.
    for (std::size_t i = 0; i < streams_.size(); ++i)
        if (streams_[i].Writer) send(streams_[i], static_cast<std::uint8_t>(i + 1));
    // Cleared only after the loop, so one request covers every stream with a writer.
    resend_ = false;
}

void NetworkView::FollowTransform(float dt) {
    if (!SyncTransform || !hasTarget_) return;
    engine::Transform* t = transform();
    const engine::Vector3 position = t->position();
    const engine::Vector3 delta = targetPosition_ - position;
    const float distance = delta.Magnitude();
    const float step = followSpeed_ * dt;
    // Landing on the target once the step reaches it prevents overshoot, and the tiny-distance
    // test avoids dividing by almost zero. With 2 units to go and a step of 0.5, a quarter of
    // delta is added.
    t->SetPosition(distance <= step || distance < 1e-6f ? targetPosition_
                                                        : position + delta * (step / distance));
    // Rotation is not smoothed; it takes the latest received value at once.
    t->SetRotation(targetRotation_);
}

void NetworkView::OnDestroy() {
    if (client_) client_->ForgetView(*this);
}

}  // namespace net
