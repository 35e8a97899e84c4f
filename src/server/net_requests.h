// The request builders, one class per endpoint: each fills its packet and sends it at once.
//
// Every builder takes the NetworkManager that owns the connection first; the callback is optional and runs
// on the main thread with the answer. Game endpoints have no failure callback: a failed request is dropped.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "design_data/reward_type.h"
#include "design_data/spec_data_version.h"
#include "puzzle/game_item_type.h"
#include "puzzle/tile_data.h"
#include "puzzle/tile_pos.h"
#include "server/network_manager.h"
#include "server/packets.h"
#include "server/spec_data_update_handler.h"

namespace croptangle::server {

template <class T>
using NetCallback = std::function<void(const T&)>;

// The code an in-play item type is reported with: HINT 4, SHUFFLE 5, STOCK_OVER 6, every other type 3.
int ReportedItemCode(puzzle::GameItemType type);

// The counters and board state of the current play that "game/end" and "game/snapshot" report.
struct NetPlayParam {
  int goldBlockSet = 0;   // golden tiles taken
  int combo = 0;          // target bonuses completed
  int bonusCount = 0;     // lucky bonuses completed
  int usedCoin = 0;       // coins used in play
  int continueCount = 0;  // revivals in this play
  int rewardCoin = 0;     // the coins the level awards
  int useCountUndo = 0, useCountHint = 0, useCountShuffle = 0, useCountStockOver = 0;
  // Items rewarded in play, in the order of the play's map.
  std::vector<std::pair<puzzle::GameItemType, int>> rewardItems;
  // Board state at the fill of the tray (snapshot only): cells in the board map's order, pairwise.
  std::vector<std::pair<puzzle::TilePos, puzzle::TileData>> boardCells;
  std::vector<int> stockList;      // group of each tray tile, in tray order
  std::vector<int> stockOverList;  // group of each stock-over tile, in order
  int nowPhase = 0;
  int nowStarCount = 0;
};

// One entry (reported code, times used) per item type used at least once, in the order HINT, UNDO, SHUFFLE,
// STOCK_OVER.
std::vector<ItemInfo> UsedItemInfos(const NetPlayParam& param);

struct NetRequest_IntroCheck {
  static void Request(NetworkManager& net, NetCallback<NetResIntroCheck> callback = {});
};

struct NetRequest_Login {
  static void Request(NetworkManager& net, NetCallback<NetResLogin> callback = {});
};

struct NetworkHelper {
  // "spec" with the player's next level and the live version list. An answer goes to `updater` first, then
  // to `onRecieve`. The updater must outlive `net`.
  static void NetRequest_SpecData(NetworkManager& net,
                                  const std::vector<design_data::SpecDataVersion>& dataVersion,
                                  SpecDataUpdateHandler& updater,
                                  NetCallback<SpecDataFromServer> onRecieve = {});
};

struct NetRequest_GameStart {
  // The date of the last "game/start" answer, sent back with the next "game/end"; 0 before any answer.
  static inline int date = 0;
  static void Reset() { date = 0; }
  static void Request(NetworkManager& net, NetCallback<NetResGameStart> callback, int gid, int betRatio,
                      int usedCoin, bool usingFreeTicket);
};

struct NetRequest_GameEnd {
  // status: 1 cleared, 0 closed from the fail popup after the tray filled, 2 given up. clearTime in seconds;
  // the fraction is dropped.
  static void Request(NetworkManager& net, NetCallback<ResPacketBase> callback, int gid, int star,
                      double clearTime, int status, const NetPlayParam& param);
};

struct NetRequest_SnapShot {
  static void Request(NetworkManager& net, NetCallback<NetResSnapShot> callback, int gid,
                      const NetPlayParam& param);
};

struct NetRequest_Harvest {
  static void Request(NetworkManager& net, NetCallback<ResPacketBase> callback,
                      const std::vector<design_data::RewardData>& rewards);
};

struct NetRequest_PickGame {
  static void Request(NetworkManager& net, NetCallback<ResPacketBase> callback,
                      const std::vector<design_data::RewardData>& rewards);
};

struct NetRequest_StarPass {
  // coin: the player's coins before the step's rewards are granted.
  static void Request(NetworkManager& net, NetCallback<ResPacketBase> callback,
                      const std::vector<design_data::RewardData>& rewards, int coin, int starPassID);
};

struct NetRequest_CrossPromotion {
  static void Request(NetworkManager& net, NetCallback<ResPacketCrossPromotion> callback);
};

// The snapshot viewer's requests; `onFail` runs when no answer came (transport, a refusal by the server).
struct NetRequest_LoadSnapShot {
  static void Request(NetworkManager& net, NetCallback<NetResLoadSnapShot> callback, int stageId, int date,
                      int index, std::function<void()> onFail = {});
};

struct NetRequest_SnapShotSeachId {
  static void Request(NetworkManager& net, NetCallback<NetResLoadSnapShot> callback, int id,
                      std::function<void()> onFail = {});
};

}  // namespace croptangle::server
