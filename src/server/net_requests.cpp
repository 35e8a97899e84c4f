// How each request packet is filled from the player record and the play, and what happens to its answer.
#include "server/net_requests.h"

#include <cmath>
#include <limits>

#include "server/web_command.h"

namespace croptangle::server {

namespace {

// Builds request packets and hands them to the NetworkManager as commands. A builder starts from
// NewPacket, which fills in the identity values, adds its own fields from the arguments and the
// player record, and passes the packet to PostGame, which wraps it with its path and callback. The
// cross promotion request and the two snapshot viewer requests make their commands directly, since
// they use other forms. State shared between requests is the date that a game start answer leaves
// for the game end report.
template <class Res, class Req>
void PostGame(NetworkManager& net, const char* path, Req packet, NetCallback<Res> callback) {
  net.Post(WebCommand<Res>::MakeForm(net, path, std::move(packet), std::move(callback)));
}

// Converts rewards to a packet's own entry type, keeping order and duplicates. It is a template
// because the packets name two different entry types, both built from a type code followed by an
// amount.
template <class Info>
std::vector<Info> RewardInfos(const std::vector<design_data::RewardData>& rewards) {
  std::vector<Info> infos;
  infos.reserve(rewards.size());
  for (const auto& reward : rewards) infos.push_back(Info{static_cast<int>(reward.type), reward.amount});
  return infos;
}

// Drops the fraction and keeps the result within int: 75.9 gives 75, 0.4 and -3 give 0. The upper
// limit is tested before the cast, since converting a double beyond the range of int is undefined.
int WholeSeconds(double seconds) {
  if (!(seconds > 0)) return 0;  // also NaN
  if (seconds >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(std::trunc(seconds));
}

}  // namespace

int ReportedItemCode(puzzle::GameItemType type) {
  switch (type) {
    case puzzle::GameItemType::HINT:
      return static_cast<int>(design_data::RewardType::ItemHint);
    case puzzle::GameItemType::SHUFFLE:
      return static_cast<int>(design_data::RewardType::ItemShuffle);
    case puzzle::GameItemType::STOCK_OVER:
      return static_cast<int>(design_data::RewardType::ItemStockOver);
    // UNDO has no case of its own and lands here, as would an item type added later without a
    // case.
    default:
      return static_cast<int>(design_data::RewardType::ItemUndo);
  }
}

// With 2 hints, 0 undos, 1 shuffle and 0 stock-overs the result is {4, 2}, {5, 1}: unused types
// leave no entry, so a play without items gives an empty list.
std::vector<ItemInfo> UsedItemInfos(const NetPlayParam& param) {
  std::vector<ItemInfo> items;
  const std::pair<puzzle::GameItemType, int> counts[] = {
      {puzzle::GameItemType::HINT, param.useCountHint},
      {puzzle::GameItemType::UNDO, param.useCountUndo},
      {puzzle::GameItemType::SHUFFLE, param.useCountShuffle},
      {puzzle::GameItemType::STOCK_OVER, param.useCountStockOver},
  };
  for (const auto& [type, count] : counts) {
    if (count > 0) items.push_back(ItemInfo{ReportedItemCode(type), count});
  }
  return items;
}

void NetRequest_IntroCheck::Request(NetworkManager& net, NetCallback<NetResIntroCheck> callback) {
  PostGame<NetResIntroCheck>(net, "intro/check", net.NewPacket<ReqPacketBase>(), std::move(callback));
}

void NetRequest_Login::Request(NetworkManager& net, NetCallback<NetResLogin> callback) {
  PostGame<NetResLogin>(net, "login", net.NewPacket<ReqPacketBase>(), std::move(callback));
}

void NetworkHelper::NetRequest_SpecData(NetworkManager& net,
                                        const std::vector<design_data::SpecDataVersion>& dataVersion,
                                        SpecDataUpdateHandler& updater,
                                        NetCallback<SpecDataFromServer> onRecieve) {
  auto packet = net.NewPacket<NetRequest_SpecDataPacket>();
  // Read from the player record when the request is built; a level gained while it is in flight is
  // not in it.
  packet.needLevel = net.Player().GetNextLevel();
  packet.dataVersion = dataVersion;
  // The updater is captured by reference and the callback by value, so only the updater has to
  // stay alive until the answer. Updating first lets the callback work with the new spec data
  // already applied.
  PostGame<SpecDataFromServer>(
      net, "spec", std::move(packet),
      [&updater, onRecieve = std::move(onRecieve)](const SpecDataFromServer& answer) {
        updater.UpdateSpecData(answer);
        if (onRecieve) onRecieve(answer);
      });
}

// Sends the start of a play, with gid as the packet's level. The caller's callback is wrapped even
// when it is empty, because the answer's date has to be kept for the end report either way.
void NetRequest_GameStart::Request(NetworkManager& net, NetCallback<NetResGameStart> callback, int gid,
                                   int betRatio, int usedCoin, bool usingFreeTicket) {
  auto packet = net.NewPacket<NetRequest_GameStartPacket>();
  packet.uid = net.Player().UID();
  packet.level = gid;
  packet.betRatio = betRatio;
  packet.usedCoin = usedCoin;
  packet.usingFreeTicket = usingFreeTicket ? 1 : 0;
  packet.buildVersion = net.Settings().buildVersion;
  PostGame<NetResGameStart>(net, "game/start", std::move(packet),
                            [callback = std::move(callback)](const NetResGameStart& answer) {
                              // Stored before the callback runs, so a game end sent from inside
                              // the callback already carries this date.
                              date = answer.date;
                              if (callback) callback(answer);
                            });
}

// Copies the play's counters into the packet before returning, so the caller may reset or reuse
// param at once.
void NetRequest_GameEnd::Request(NetworkManager& net, NetCallback<ResPacketBase> callback, int gid, int star,
                                 double clearTime, int status, const NetPlayParam& param) {
  auto packet = net.NewPacket<NetRequest_GameEndPacket>();
  packet.uid = net.Player().UID();
  packet.level = gid;
  packet.status = status;
  packet.goldBlockSet = param.goldBlockSet;
  packet.combo = param.combo;
  packet.continueCount = param.continueCount;
  packet.bonusCount = param.bonusCount;
  packet.clearTime = WholeSeconds(clearTime);
  packet.stars = star;
  packet.usedCoin = param.usedCoin;
  packet.rewardCoin = param.rewardCoin;
  packet.usedItem = UsedItemInfos(param);
  // Unlike the used items, rewarded items are not filtered: an entry with count 0 is sent too, and
  // a type listed twice stays two entries.
  for (const auto& [type, count] : param.rewardItems)
    packet.rewardItem.push_back({ReportedItemCode(type), count});
  // Taken when the report is built: a start answer that arrives later affects only the reports
  // after it.
  packet.date = NetRequest_GameStart::date;
  packet.buildVersion = net.Settings().buildVersion;
  PostGame<ResPacketBase>(net, "game/end", std::move(packet), std::move(callback));
}

// Sends the board as it stands in param. Here gid goes into stageId, where the start and end
// reports put it into level.
void NetRequest_SnapShot::Request(NetworkManager& net, NetCallback<NetResSnapShot> callback, int gid,
                                  const NetPlayParam& param) {
  auto packet = net.NewPacket<NetRequest_SnapShopPacket>();
  packet.uid = net.Player().UID();
  packet.stageId = gid;
  packet.remainTilePosList.reserve(param.boardCells.size());
  packet.remainTileDataList.reserve(param.boardCells.size());
  // One cell is split over two lists that belong together by index: entry 3 of the positions and
  // entry 3 of the tile data describe the same cell. Both must be filled in the same pass and
  // never sorted or filtered alone.
  for (const auto& [pos, data] : param.boardCells) {
    packet.remainTilePosList.push_back(pos);
    packet.remainTileDataList.push_back(data);
  }
  packet.stockList = param.stockList;
  packet.stockOverList = param.stockOverList;
  packet.nowPhase = param.nowPhase;
  packet.nowStarCount = param.nowStarCount;
  packet.useItems = UsedItemInfos(param);
  packet.continueCount = param.continueCount;
  packet.buildVersion = net.Settings().buildVersion;
  // Fixed, not taken from the play: the caller has no status argument here.
  packet.status = 0;
  packet.useCoin = param.usedCoin;
  PostGame<NetResSnapShot>(net, "game/snapshot", std::move(packet), std::move(callback));
}

// Reports rewards earned outside a level. There is no gid to send, so level carries the player's
// highest stage.
void NetRequest_Harvest::Request(NetworkManager& net, NetCallback<ResPacketBase> callback,
                                 const std::vector<design_data::RewardData>& rewards) {
  auto packet = net.NewPacket<NetRequest_HarvestPacket>();
  packet.uid = net.Player().UID();
  packet.level = net.Player().GetMaxStage();
  packet.rewards = RewardInfos<RewardInfo>(rewards);
  PostGame<ResPacketBase>(net, "subgame/harvest", std::move(packet), std::move(callback));
}

// Works like the harvest report but adds the star total and uses the other reward entry type.
void NetRequest_PickGame::Request(NetworkManager& net, NetCallback<ResPacketBase> callback,
                                  const std::vector<design_data::RewardData>& rewards) {
  auto packet = net.NewPacket<NetRequest_PickGamePacket>();
  packet.uid = net.Player().UID();
  packet.level = net.Player().GetMaxStage();
  packet.stars = net.Player().GetStarAmount();
  packet.rewards = RewardInfos<ReqPacketRewardInfo>(rewards);
  PostGame<ResPacketBase>(net, "subgame/pick", std::move(packet), std::move(callback));
}

void NetRequest_StarPass::Request(NetworkManager& net, NetCallback<ResPacketBase> callback,
                                  const std::vector<design_data::RewardData>& rewards, int coin,
                                  int starPassID) {
  auto packet = net.NewPacket<NetRequest_StarPassPacket>();
  packet.uid = net.Player().UID();
  packet.level = net.Player().GetMaxStage();
  packet.stars = net.Player().GetStarAmount();
  // Comes from the caller and not from the player record, so the reported amount does not depend
  // on whether the rewards were already granted.
  packet.remainCoin = coin;
  packet.starpassIndex = starPassID;
  packet.rewards = RewardInfos<RewardInfo>(rewards);
  PostGame<ResPacketBase>(net, "subgame/starpass", std::move(packet), std::move(callback));
}

// Goes out as a GET through the public form, unlike the game endpoints, which are posted.
void NetRequest_CrossPromotion::Request(NetworkManager& net, NetCallback<ResPacketCrossPromotion> callback) {
  net.Get(WebCommand<ResPacketCrossPromotion>::MakeForm_Public(net, "xpromo", net.NewPacket<ReqPacketBase>(),
                                                               std::move(callback)));
}

namespace {
// Adapts a handler without arguments to one that receives the error text, which is dropped. An
// empty handler stays empty: wrapped in the lambda it would look set and throw
// std::bad_function_call when run.
std::function<void(const std::string&)> SnapShotFailHandler(std::function<void()> onFail) {
  if (!onFail) return {};
  return [onFail = std::move(onFail)](const std::string&) { onFail(); };
}
}  // namespace

// Fetches a stored snapshot by stage, date and index through the admin form. The uid is not filled
// in, since the lookup does not depend on the player of this device.
void NetRequest_LoadSnapShot::Request(NetworkManager& net, NetCallback<NetResLoadSnapShot> callback,
                                      int stageId, int date, int index, std::function<void()> onFail) {
  auto packet = net.NewPacket<NetRequset_LoadSnapShotPacket>();
  packet.stageId = stageId;
  packet.date = date;
  packet.index = index;
  net.Post(WebCommand<NetResLoadSnapShot>::MakeFormAdminServer(net, "log/snapshot/get", std::move(packet),
                                                               std::move(callback), SnapShotFailHandler(std::move(onFail))));
}

// Finds a snapshot by its id alone and gives the same answer type as the lookup above, so a viewer
// can handle both with one callback.
void NetRequest_SnapShotSeachId::Request(NetworkManager& net, NetCallback<NetResLoadSnapShot> callback,
                                         int id, std::function<void()> onFail) {
  auto packet = net.NewPacket<NetRequset_SnapShotSeachIdPacket>();
  packet.id = id;
  net.Post(WebCommand<NetResLoadSnapShot>::MakeFormAdminServer(net, "log/snapshot/get/id", std::move(packet),
                                                               std::move(callback), SnapShotFailHandler(std::move(onFail))));
}

}  // namespace croptangle::server
