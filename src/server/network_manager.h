// NetworkManager: the one owner of the game server connection: addresses, the identity values every packet
// carries, the start-up requests and the transfers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/http_client.h"
#include "engine/base/lifetime.h"
#include "server/advertising_id_provider.h"
#include "server/device_credential.h"
#include "server/network_settings.h"
#include "server/packets.h"
#include "server/player_info_source.h"
#include "server/rest_api.h"

namespace croptangle::server {

class WebCommandBase;

// The game's product name as one word, the project key of the public addresses.
inline constexpr std::string_view networkProjectKey = "Croptangle";

class NetworkManager {
 public:
  // `http`, `player` and `adIds` must outlive the manager. An invalid server address counts as none.
  NetworkManager(engine::HttpClient& http, NetworkSettings settings, PlayerInfoSource& player,
                 AdvertisingIdProvider& adIds);
  ~NetworkManager();
  NetworkManager(const NetworkManager&) = delete;
  NetworkManager& operator=(const NetworkManager&) = delete;

  // "{URL}/{subURL}/".
  std::string GetURL(std::string_view subURL) const;
  // The same form on URL: admin requests go to the game server's base address.
  std::string GetAdminURL(std::string_view subURL) const;
  // "{URL}/{subURL}/{networkProjectKey}/android".
  std::string GetURL_Public(std::string_view subURL) const;

  // Start the transfer and return at once. Without a server address nothing is sent and false is returned.
  bool Post(std::shared_ptr<WebCommandBase> cmd);
  bool Get(std::shared_ptr<WebCommandBase> cmd);

  // Start-up: "intro/check", then the advertising id, then "login" (with the id when the platform gave one).
  void Start();
  // "intro/check"; its answer's version list replaces mobileVersion.
  void ReqIntroCheck();
  // "login"; an answer with a uid above 0 is kept in uid and handed to the player record, with the device
  // secret it may carry kept in the credential file. An answer with a uid of 0 or below changes nothing.
  void ReqLogin();
  // Back from the background: a login again, whose answer is not used.
  void OnApplicationResume();

  // A packet with adId, device, deviceId and deviceSecret filled as of now.
  template <class P>
  P NewPacket() const {
    P packet{};
    packet.adId = adID;
    packet.device = kClientDeviceName;
    packet.deviceId = settings_.deviceId;
    packet.deviceSecret = credential_.secret;
    return packet;
  }

  bool HasServer() const { return !URL.empty(); }
  const NetworkSettings& Settings() const { return settings_; }
  PlayerInfoSource& Player() const { return player_; }

  std::optional<std::string> adID;  // none until the platform answers
  // The version rules of the last "intro/check" answer; none before one arrived.
  std::optional<std::vector<NetResIntroCheck::MobileVersion>> mobileVersion;
  int uid = 0;  // the player number of the last login answer
  std::string URL;
  std::string Admin_URL;
  std::unique_ptr<RestApi> api;

 private:
  RestApi& Api();
  void OnLoginAnswer(const NetResLogin& answer);

  engine::HttpClient& http_;
  NetworkSettings settings_;
  PlayerInfoSource& player_;
  AdvertisingIdProvider& adIds_;
  DeviceCredential credential_;  // secret empty until the server issued one
  engine::Lifetime lifetime_;
};

}  // namespace croptangle::server
