// The game server's request and answer packets: plain records whose member names are the JSON member names.
//
// Every record lists its members once, in Visit(), which the JSON reader and writer of packet_json.h walk.
// Request packets derive from ReqPacketBase, answer packets from ResPacketBase.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "design_data/options/spec_option.h"
#include "design_data/spec_bad_word.h"
#include "design_data/spec_data_version.h"
#include "design_data/spec_farm.h"
#include "design_data/spec_localize.h"
#include "design_data/spec_pick_game.h"
#include "design_data/spec_star_box.h"
#include "design_data/spec_star_pass.h"
#include "design_data/spec_target_bonus.h"
#include "puzzle/map_packet_data.h"
#include "puzzle/tile_data.h"
#include "puzzle/tile_pos.h"

namespace croptangle::server {

// The platform name this client reports and looks for in the version rules.
inline constexpr const char* kClientDeviceName = "android";

// ---- Bases
// -------------------------------------------------------------------------------------------------

struct ReqPacketBase {
  std::optional<std::string> adId;  // none (JSON null) while the advertising id is not known
  std::string device = kClientDeviceName;
  std::string deviceId;
  // The secret the server issued to this device at its first login; empty until then. A credential: the
  // server keeps only its hash, and nothing logs it.
  std::string deviceSecret;

  // A derived record's Visit() hides this one and has to call it, or the four members here would
  // drop out of its JSON. The visitor is called once per member with the JSON name and a
  // reference, which lets the same list serve both reading and writing.
  template <class V>
  void Visit(V&& v) {
    v("adId", adId);
    v("device", device);
    v("deviceId", deviceId);
    v("deviceSecret", deviceSecret);
  }
};

struct ResPacketBase {
  // Starts false, so an answer without "result" does not read as a success.
  bool result = false;
  std::string message;

  // Shared by the answer packets, whose own Visit() calls it first; "result" and "message"
  // therefore lead their JSON.
  template <class V>
  void Visit(V&& v) {
    v("result", result);
    v("message", message);
  }
};

// ---- Shared records
// ------------------------------------------------------------------------------------------

// An item or reward entry: `type` is a RewardType code.
struct ItemInfo {
  int type = 0;
  int count = 0;
  template <class V>
  void Visit(V&& v) {
    v("type", type);
    v("count", count);
  }
  // Memberwise comparison: two entries are equal when both type and count match.
  friend bool operator==(const ItemInfo&, const ItemInfo&) = default;
};

// Has the same JSON form as ItemInfo, for example {"type":1,"count":5}, but is a separate C++
// type, so the compiler keeps the two kinds of list apart. The harvest and star-pass reports carry
// lists of it.
struct RewardInfo {
  int type = 0;
  int count = 0;
  template <class V>
  void Visit(V&& v) {
    v("type", type);
    v("count", count);
  }
  friend bool operator==(const RewardInfo&, const RewardInfo&) = default;
};

// The entry type of the pick-game report's rewards. Its member names match RewardInfo's, so the
// server receives the same JSON form from either.
struct ReqPacketRewardInfo {
  int type = 0;
  int count = 0;
  template <class V>
  void Visit(V&& v) {
    v("type", type);
    v("count", count);
  }
  friend bool operator==(const ReqPacketRewardInfo&, const ReqPacketRewardInfo&) = default;
};

// A stored snapshot of a failed board, as the admin service returns it.
struct SnapShot {
  int id = 0;
  int uid = 0;
  int level = 0;
  // Positions and tile data travel as two separate arrays. The reader fills each one on its own
  // and does not compare their lengths.
  std::vector<puzzle::TilePos> remainTilePosList;
  std::vector<puzzle::TileData> remainTileDataList;
  std::vector<int> stockList;
  std::vector<int> stockOverList;
  int nowPhase = 0;
  int nowStarCount = 0;
  // Nested records go through ItemInfo's own Visit(), so a bad count in the second entry is
  // reported under "useItems[1].count".
  std::vector<ItemInfo> useItems;
  int continueCount = 0;
  std::string buildVersion;
  int mapVersion = 0;
  int status = 0;
  int useCoin = 0;

  // Carries the members of NetRequest_SnapShopPacket's board report under the same names, except
  // that id, level and mapVersion exist only here and stageId only there. Renaming a shared member
  // in one record leaves the other unchanged.
  template <class V>
  void Visit(V&& v) {
    v("id", id);
    v("uid", uid);
    v("level", level);
    v("remainTilePosList", remainTilePosList);
    v("remainTileDataList", remainTileDataList);
    v("stockList", stockList);
    v("stockOverList", stockOverList);
    v("nowPhase", nowPhase);
    v("nowStarCount", nowStarCount);
    v("useItems", useItems);
    v("continueCount", continueCount);
    v("buildVersion", buildVersion);
    v("mapVersion", mapVersion);
    v("status", status);
    v("useCoin", useCoin);
  }
};

// One entry of ResPacketCrossPromotion's targets. A string the server leaves out reads as empty,
// the same as one sent empty.
struct ResCrossPromotionData {
  std::string link;
  std::string banner;
  std::string icon;
  std::string popup;
  template <class V>
  void Visit(V&& v) {
    v("link", link);
    v("banner", banner);
    v("icon", icon);
    v("popup", popup);
  }
};

// ---- "intro/check" and "login" (requests: ReqPacketBase only)
// -------------------------------------------------

struct NetResIntroCheck : ResPacketBase {
  // One entry of the answer's mobileVersion list. An entry needs not be complete: members it lacks
  // keep the defaults below.
  struct MobileVersion {
    int id = 0;
    std::string osName;
    std::string updateVersion;
    // An integer and not a bool, as is isChooseUpdate: the reader accepts 0 or 1 here, but a JSON
    // true fails the whole answer with "expected an integer (int32)".
    int isForceUpdate = 0;
    int isChooseUpdate = 0;
    int bundleVersion = 0;
    template <class V>
    void Visit(V&& v) {
      v("id", id);
      v("osName", osName);
      v("updateVersion", updateVersion);
      v("isForceUpdate", isForceUpdate);
      v("isChooseUpdate", isChooseUpdate);
      v("bundleVersion", bundleVersion);
    }
  };
  // Read independently of the base's result; an answer that omits it gives 0.
  int code = 0;
  std::vector<MobileVersion> mobileVersion;

  // Inside this function v is an lvalue, so handing it to the base does not use it up and the same
  // visitor goes on to the members below.
  template <class V>
  void Visit(V&& v) {
    ResPacketBase::Visit(v);
    v("code", code);
    v("mobileVersion", mobileVersion);
  }
};

struct NetResLogin : ResPacketBase {
  int code = 0;
  // Stays 0 when the answer lacks it. LocalPlayerInfo::SetUID ignores 0, so passing such a value
  // on does not erase a number already held.
  int uid = 0;
  // Sent once: in the answer to the device's first login (or the first since secrets were issued).
  std::string deviceSecret;
  template <class V>
  void Visit(V&& v) {
    ResPacketBase::Visit(v);
    v("code", code);
    v("uid", uid);
    // When the server sends no secret this reads as an empty string, so an empty value means that
    // none came with this answer, not that the stored one is to be cleared.
    v("deviceSecret", deviceSecret);
  }
};

// ---- "spec" ----------------------------------------------------------------------------------------------

struct NetRequest_SpecDataPacket : ReqPacketBase {
  int needLevel = 0;
  // The same record type comes back in SpecDataFromServer::versions. Its JSON form is set by the
  // design data's rules, not by a Visit() in this header.
  std::vector<design_data::SpecDataVersion> dataVersion;
  template <class V>
  void Visit(V&& v) {
    ReqPacketBase::Visit(v);
    v("needLevel", needLevel);
    v("dataVersion", dataVersion);
  }
};

// The tables the server sends: each list replaces or refreshes its table when present and not empty.
struct SpecDataFromServer : ResPacketBase {
  int code = 0;
  // A table that is missing, null or sent as [] ends up as an empty vector in each case, so code
  // receiving the answer cannot tell these apart. The rows in this and the lists below are design
  // records.
  std::vector<puzzle::MapPacketData> map;
  std::vector<design_data::SpecOption> option;
  std::vector<design_data::SpecLocalize> localize;
  std::vector<design_data::SpecFarm> farm;
  std::vector<design_data::SpecStarBox> starbox;
  std::vector<design_data::SpecStarPass> starpass;
  std::vector<design_data::SpecPickGame> pickgame;
  std::vector<design_data::SpecTargetBonus> targetBonus;
  std::vector<design_data::SpecDataVersion> versions;
  std::vector<design_data::SpecBadWord> badWords;

  // One unreadable row fails the whole answer: PacketFromJson returns an error and no packet, so
  // the tables that were read before it are not delivered either.
  template <class V>
  void Visit(V&& v) {
    ResPacketBase::Visit(v);
    v("code", code);
    v("map", map);
    v("option", option);
    v("localize", localize);
    v("farm", farm);
    v("starbox", starbox);
    v("starpass", starpass);
    v("pickgame", pickgame);
    v("targetBonus", targetBonus);
    v("versions", versions);
    v("badWords", badWords);
  }
};

// ---- Play reports
// ------------------------------------------------------------------------------------------

struct NetRequest_GameStartPacket : ReqPacketBase {
  int uid = 0;
  int level = 0;
  int betRatio = 0;
  int usedCoin = 0;
  // Written as a JSON number, since the field is an int and not a bool.
  int usingFreeTicket = 0;
  std::string buildVersion;
  // The base call puts the device's identification in front of the play data, so each report
  // carries it without listing it again.
  template <class V>
  void Visit(V&& v) {
    ReqPacketBase::Visit(v);
    v("uid", uid);
    v("level", level);
    v("betRatio", betRatio);
    v("usedCoin", usedCoin);
    v("usingFreeTicket", usingFreeTicket);
    v("buildVersion", buildVersion);
  }
};

struct NetResGameStart : ResPacketBase {
  int code = 0;
  int uid = 0;
  // Read as int32 like the other integers, so a value above 2147483647, such as a present-day time
  // in milliseconds, would make the whole answer unreadable.
  int date = 0;
  template <class V>
  void Visit(V&& v) {
    ResPacketBase::Visit(v);
    v("code", code);
    v("uid", uid);
    v("date", date);
  }
};

struct NetRequest_GameEndPacket : ReqPacketBase {
  int uid = 0;
  int level = 0;
  int status = 0;  // 1 cleared, 0 closed after the tray filled, 2 given up
  int goldBlockSet = 0;
  int combo = 0;
  int continueCount = 0;
  int bonusCount = 0;
  int clearTime = 0;
  int stars = 0;
  int usedCoin = 0;
  int rewardCoin = 0;
  // An empty list is written as [] and not left out. One entry with type 2 and count 1 is written
  // as [{"type":2,"count":1}].
  std::vector<ItemInfo> usedItem;
  std::vector<ItemInfo> rewardItem;
  int date = 0;
  std::string buildVersion;
  // This list is the only link between the fields and the JSON. A field added above without a line
  // here still compiles, but it is neither written nor read.
  template <class V>
  void Visit(V&& v) {
    ReqPacketBase::Visit(v);
    v("uid", uid);
    v("level", level);
    v("status", status);
    v("goldBlockSet", goldBlockSet);
    v("combo", combo);
    v("continueCount", continueCount);
    v("bonusCount", bonusCount);
    v("clearTime", clearTime);
    v("stars", stars);
    v("usedCoin", usedCoin);
    v("rewardCoin", rewardCoin);
    v("usedItem", usedItem);
    v("rewardItem", rewardItem);
    v("date", date);
    v("buildVersion", buildVersion);
  }
};

// Reports the state of a board: the remaining tiles, the stock lists, the phase and star counts,
// and the items and coins used.
struct NetRequest_SnapShopPacket : ReqPacketBase {
  int uid = 0;
  // Goes out under the name "stageId", while SnapShot has a member called level; the JSON names
  // are taken literally, so the two are not interchangeable.
  int stageId = 0;
  std::vector<puzzle::TilePos> remainTilePosList;
  std::vector<puzzle::TileData> remainTileDataList;
  std::vector<int> stockList;
  std::vector<int> stockOverList;
  int nowPhase = 0;
  int nowStarCount = 0;
  std::vector<ItemInfo> useItems;
  int continueCount = 0;
  std::string buildVersion;
  int status = 0;
  int useCoin = 0;
  template <class V>
  void Visit(V&& v) {
    ReqPacketBase::Visit(v);
    v("uid", uid);
    v("stageId", stageId);
    v("remainTilePosList", remainTilePosList);
    v("remainTileDataList", remainTileDataList);
    v("stockList", stockList);
    v("stockOverList", stockOverList);
    v("nowPhase", nowPhase);
    v("nowStarCount", nowStarCount);
    v("useItems", useItems);
    v("continueCount", continueCount);
    v("buildVersion", buildVersion);
    v("status", status);
    v("useCoin", useCoin);
  }
};

// Adds only code and uid to the base answer; the stored snapshot itself is not echoed back.
struct NetResSnapShot : ResPacketBase {
  int code = 0;
  int uid = 0;
  template <class V>
  void Visit(V&& v) {
    ResPacketBase::Visit(v);
    v("code", code);
    v("uid", uid);
  }
};

// ---- Mini-game reports ---------------------------------------------------------------------------------

struct NetRequest_HarvestPacket : ReqPacketBase {
  int uid = 0;
  int level = 0;
  // Each entry is visited in turn, so the order of the vector is the order in the JSON array.
  std::vector<RewardInfo> rewards;
  template <class V>
  void Visit(V&& v) {
    ReqPacketBase::Visit(v);
    v("uid", uid);
    v("level", level);
    v("rewards", rewards);
  }
};

struct NetRequest_PickGamePacket : ReqPacketBase {
  int uid = 0;
  int level = 0;
  int stars = 0;
  // Uses ReqPacketRewardInfo where the harvest and star-pass reports use RewardInfo, so a list
  // cannot be assigned from one report to the other without converting its entries.
  std::vector<ReqPacketRewardInfo> rewards;
  template <class V>
  void Visit(V&& v) {
    ReqPacketBase::Visit(v);
    v("uid", uid);
    v("level", level);
    v("stars", stars);
    v("rewards", rewards);
  }
};

// Extends the uid, level, stars and rewards that the pick-game report also has with the remaining
// coins and a star-pass index.
struct NetRequest_StarPassPacket : ReqPacketBase {
  int uid = 0;
  int level = 0;
  int stars = 0;
  int remainCoin = 0;
  int starpassIndex = 0;
  std::vector<RewardInfo> rewards;
  template <class V>
  void Visit(V&& v) {
    ReqPacketBase::Visit(v);
    v("uid", uid);
    v("level", level);
    v("stars", stars);
    v("remainCoin", remainCoin);
    v("starpassIndex", starpassIndex);
    v("rewards", rewards);
  }
};

// ---- Cross-promotion ------------------------------------------------------------------------------------

struct ResPacketCrossPromotion : ResPacketBase {
  // An error inside an entry names its place in the list, for example "targets[0].link: expected a
  // string".
  std::vector<ResCrossPromotionData> targets;
  template <class V>
  void Visit(V&& v) {
    ResPacketBase::Visit(v);
    v("targets", targets);
  }
};

// ---- Admin: stored snapshots -------------------------------------------------------------------------

struct NetRequset_LoadSnapShotPacket : ReqPacketBase {
  int stageId = 0;
  // Fits the reader's int32 limit: even the largest four-digit year gives only 99991231.
  int date = 0;   // yyyymmdd, UTC
  // With 50 snapshots to a page, index 0 covers the first 50 and index 2 the 101st to the 150th.
  int index = 0;  // page number from 0; a page holds kSnapShotPageSize snapshots
  template <class V>
  void Visit(V&& v) {
    ReqPacketBase::Visit(v);
    v("stageId", stageId);
    v("date", date);
    v("index", index);
  }
};

struct NetRequset_SnapShotSeachIdPacket : ReqPacketBase {
  int id = 0;
  template <class V>
  void Visit(V&& v) {
    ReqPacketBase::Visit(v);
    v("id", id);
  }
};

struct NetResLoadSnapShot : ResPacketBase {
  int code = 0;
  // The deepest nesting among these packets: each snapshot holds lists of records itself, so an
  // error path can run to "data[3].useItems[0].count".
  std::vector<SnapShot> data;
  template <class V>
  void Visit(V&& v) {
    ResPacketBase::Visit(v);
    v("code", code);
    v("data", data);
  }
};

// Snapshots per page of "log/snapshot/get"; the snapshot viewer pages by the same number.
inline constexpr int kSnapShotPageSize = 50;

}  // namespace croptangle::server
