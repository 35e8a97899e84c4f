// Commands: one request each, carrying its packet, its full address and the callbacks for its answer.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/base/logging.h"
#include "server/network_manager.h"
#include "server/packet_codec.h"
#include "server/packets.h"

namespace croptangle::server {

class WebCommandBase {
 public:
  virtual ~WebCommandBase() = default;

  std::string URL;           // the full address
  std::string subUrl;        // the endpoint path, as the log names the request
  bool adminServer = false;  // sent with the admin credential

  // The answer body of a successful transfer.
  virtual void DoCallback(const std::string& jsonData) { (void)jsonData; }
  // The failure text of a failed POST.
  virtual void DoFailCallback(const std::string& failMessage) { (void)failMessage; }
  virtual const ReqPacketBase* GetReqPacketBase() const { return nullptr; }
  // The request body: the packet as one JSON object.
  virtual std::string RequestBody() const { return "{}"; }
};

// T is the answer packet.
template <class T>
class WebCommand final : public WebCommandBase {
 public:
  using NetReqCompleteHandler = std::function<void(const T&)>;
  using NetReqCompleteNetworkFailHandler = std::function<void(const std::string&)>;

  NetReqCompleteHandler OnComplete;
  NetReqCompleteNetworkFailHandler OnNetworkFail;
  std::shared_ptr<const ReqPacketBase> req;
  // Empty: the answer is read as it arrives. Otherwise the answer becomes the value of a member of this name.
  std::string packetShell;

  // Address from GetURL.
  template <class Req>
  static std::shared_ptr<WebCommand> MakeForm(const NetworkManager& net, std::string subUrl, Req req,
                                              NetReqCompleteHandler callback = {},
                                              NetReqCompleteNetworkFailHandler networkFailCallBack = {},
                                              std::string packetShell = {}) {
    auto cmd = Make(std::move(subUrl), std::move(req), std::move(callback), std::move(networkFailCallBack),
                    std::move(packetShell));
    cmd->MakeParam(net.GetURL(cmd->subUrl));
    return cmd;
  }
  // Address from GetAdminURL; the request carries the admin credential.
  template <class Req>
  static std::shared_ptr<WebCommand> MakeFormAdminServer(
      const NetworkManager& net, std::string subUrl, Req req, NetReqCompleteHandler callback = {},
      NetReqCompleteNetworkFailHandler networkFailCallBack = {}, std::string packetShell = {}) {
    auto cmd = Make(std::move(subUrl), std::move(req), std::move(callback), std::move(networkFailCallBack),
                    std::move(packetShell));
    cmd->adminServer = true;
    cmd->MakeParam(net.GetAdminURL(cmd->subUrl));
    return cmd;
  }
  // Address from GetURL_Public.
  template <class Req>
  static std::shared_ptr<WebCommand> MakeForm_Public(
      const NetworkManager& net, std::string subUrl, Req req, NetReqCompleteHandler callback = {},
      NetReqCompleteNetworkFailHandler networkFailCallBack = {}, std::string packetShell = {}) {
    auto cmd = Make(std::move(subUrl), std::move(req), std::move(callback), std::move(networkFailCallBack),
                    std::move(packetShell));
    cmd->MakeParam(net.GetURL_Public(cmd->subUrl));
    return cmd;
  }

  WebCommand& MakeParam(std::string url) {
    URL = std::move(url);
    return *this;
  }

  void DoCallback(const std::string& jsonData) override {
    auto packet = packetShell.empty() ? PacketFromJson<T>(jsonData)
                                      : PacketFromJson<T>("{\"" + packetShell + "\":" + jsonData + "}");
    if (!packet) {
      // An unreadable answer ends the command without any callback.
      engine::LogDebug("{}: unreadable answer dropped: {}", subUrl, packet.error());
      return;
    }
    if (OnComplete) OnComplete(packet.value());
  }

  void DoFailCallback(const std::string& failMessage) override {
    if (OnNetworkFail) OnNetworkFail(failMessage);
  }

  const ReqPacketBase* GetReqPacketBase() const override { return req.get(); }
  std::string RequestBody() const override { return serialize_ ? serialize_() : "{}"; }

 private:
  template <class Req>
  static std::shared_ptr<WebCommand> Make(std::string subUrl, Req req, NetReqCompleteHandler callback,
                                          NetReqCompleteNetworkFailHandler networkFailCallBack,
                                          std::string packetShell) {
    static_assert(std::is_base_of_v<ReqPacketBase, Req>, "request packets derive from ReqPacketBase");
    auto cmd = std::make_shared<WebCommand>();
    auto packet = std::make_shared<const Req>(std::move(req));
    cmd->req = packet;
    cmd->serialize_ = [packet] { return PacketToJson(*packet); };
    cmd->subUrl = std::move(subUrl);
    cmd->OnComplete = std::move(callback);
    cmd->OnNetworkFail = std::move(networkFailCallBack);
    cmd->packetShell = std::move(packetShell);
    return cmd;
  }

  std::function<std::string()> serialize_;
};

}  // namespace croptangle::server
