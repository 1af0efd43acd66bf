#include "net/client/offline_room_client.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "net/client/network_view.h"

namespace net {

void OfflineRoomClient::ConnectUsingSettings() {
    requests_.push_back("connect");
    if (connected_) return;
    connected_ = true;
    Later([this] {
        if (!connected_) return;
        ready_ = true;
        OnConnectedToMaster.Invoke();
    });
}

void OfflineRoomClient::JoinLobby() {
    requests_.push_back("lobby");
    if (!IsConnectedAndReady()) return;
    Later([this] {
        inLobby_ = true;
        OnJoinedLobby.Invoke();
        std::vector<RoomInfo> list;
        if (room_ && room_->IsVisible) list.push_back(*room_);
        OnRoomListUpdate.Invoke(list);
    });
}

bool OfflineRoomClient::JoinOrCreateRoom(const std::string& roomName, const RoomOptions& options,
                                         const std::string&, const std::vector<std::string>&) {
    requests_.push_back("join:" + roomName);
    if (!IsConnectedAndReady() || room_) {
        engine::Log::Warning("JoinOrCreateRoom(" + roomName + ") needs the matchmaking server");
        return false;
    }
    Later([this, roomName, options] {
        if (!connected_) return;
        RoomInfo info;
        info.Name = roomName;
        info.PlayerCount = 1;
        info.MaxPlayers = options.MaxPlayers;
        info.IsOpen = options.IsOpen;
        info.IsVisible = options.IsVisible;
        for (const auto& key : options.CustomRoomPropertiesForLobby)
            if (auto it = options.CustomRoomProperties.find(key); it != options.CustomRoomProperties.end())
                info.CustomProperties[key] = it->second;
        room_ = info;
        inLobby_ = false;
        OnJoinedRoom.Invoke();
    });
    return true;
}

void OfflineRoomClient::DestroyAllViews() {
    auto views = views_;
    for (auto& [id, view] : views)
        if (view) world_.Destroy(view->gameObject());
    views_.clear();
}

void OfflineRoomClient::LeaveRoom() {
    requests_.push_back("leave");
    if (!room_) return;
    room_.reset();
    DestroyAllViews();
    Later([this] {
        if (connected_) OnConnectedToMaster.Invoke();
    });
}

void OfflineRoomClient::Disconnect() {
    requests_.push_back("disconnect");
    if (!connected_) return;
    connected_ = ready_ = inLobby_ = false;
    room_.reset();
    DestroyAllViews();
    queue_.clear();
    Later([this] { OnDisconnected.Invoke(DisconnectCause::ClientRequest); });
}

std::vector<PlayerInfo> OfflineRoomClient::PlayerList() const {
    if (!room_) return {};
    return {LocalPlayer()};
}

engine::GameObject* OfflineRoomClient::Instantiate(const std::string& prefabName,
                                                   engine::Vector3 position,
                                                   engine::Quaternion rotation, std::uint8_t,
                                                   Array data) {
    if (!room_) {
        engine::Log::Error("Instantiate(" + prefabName + ") outside a room");
        return nullptr;
    }
    NetworkIdentity id{nextViewId_++, 1, true, prefabName, std::move(data)};
    engine::GameObject* go = prefabs_.Build(world_, id);
    if (!go) return nullptr;
    go->transform()->SetPosition(position);
    go->transform()->SetRotation(rotation);
    return go;
}

void OfflineRoomClient::DestroyNetworked(NetworkView& view) {
    UnregisterView(&view);
    world_.Destroy(view.gameObject());
}

void OfflineRoomClient::SendRpc(NetworkView& view, const std::string& method, RpcMode mode,
                                const Array& args) {
    if (mode == RpcMode::AllLocalFirst) {
        view.Receive(method, args);
        return;
    }
    // Through the "server": runs between frames, in the order sent.
    int viewId = view.ViewID;
    Later([this, viewId, method, args] {
        if (auto* v = FindView(viewId)) v->Receive(method, args);
    });
}

void OfflineRoomClient::Poll() {
    // Only what was queued before this poll: answers to answers wait for the next frame.
    size_t n = queue_.size();
    for (size_t i = 0; i < n && !queue_.empty(); ++i) {
        auto fn = std::move(queue_.front());
        queue_.pop_front();
        fn();
    }
}

}  // namespace net
