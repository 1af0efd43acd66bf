#include "net/client/network_view.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace net {

void NetworkView::Awake() {
    client_ = world().GetService<IRoomClient>();
    if (!client_) return;
    if (ViewID == 0) {
        if (const NetworkIdentity* id = client_->Prefabs().Pending()) {
            ViewID = id->ViewID;
            OwnerActorNr = id->OwnerActorNr;
            IsMine = id->IsMine;
            PrefabName = id->PrefabName;
            InstantiationData = id->InstantiationData;
        }
    }
    if (ViewID != 0) client_->RegisterView(this);
}

void NetworkView::OnDestroy() {
    if (client_) client_->UnregisterView(this);
}

void NetworkView::RpcArgs(const std::string& method, RpcMode mode, const Array& args) {
    if (!client_) {
        engine::Log::Warning("RPC " + method + " sent with no room client: run locally");
        Receive(method, args);
        return;
    }
    client_->SendRpc(*this, method, mode, args);
}

bool NetworkView::Receive(const std::string& method, const Array& args) {
    auto it = handlers_.find(method);
    if (it == handlers_.end()) {
        engine::Log::Warning("Dropped call " + method + " for view " + std::to_string(ViewID) +
                             ": no such call on " + name());
        return false;
    }
    if (!it->second(args)) {
        engine::Log::Warning("Dropped call " + method + " for view " + std::to_string(ViewID) +
                             ": " + Value(args).ToString() + " does not match its arguments");
        return false;
    }
    return true;
}

void NetworkView::ReceiveStream(int streamId, const Array& values) {
    auto it = streams_.find(streamId);
    if (it != streams_.end() && it->second.read) it->second.read(values);
}

PlayerInfo NetworkView::Owner() const {
    if (client_)
        for (auto& p : client_->PlayerList())
            if (p.ActorNumber == OwnerActorNr) return p;
    return PlayerInfo{OwnerActorNr, ""};
}

}  // namespace net
