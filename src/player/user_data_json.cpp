// Writing and reading the stored JSON form of UserData. One member list per record drives both directions,
// so the written order and the read names cannot drift apart.
#include "player/user_data_json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/base/json_nesting.h"

namespace croptangle::player {
namespace {

using Json = nlohmann::ordered_json;

// ---- member lists ----------------------------------------------------------------------------------------

template <class R, class T>
concept Rec = std::is_same_v<std::remove_const_t<R>, T>;

// Each Members overload hands f the stored name and a reference to the member, one call per
// member. Rec lets R be the record or its const form, so Write (const) and Read (mutable) walk the
// same list. The order of the calls is the written order.
template <Rec<UserCommonData> R, class F>
void Members(R& d, F&& f) {
  f("uid", d.uid), f("star", d.star), f("starBoxStar", d.starBoxStar), f("coin", d.coin);
  f("itemCount_undo", d.itemCount_undo), f("itemCount_hint", d.itemCount_hint);
  f("itemCount_shuffle", d.itemCount_shuffle), f("itemCount_stockover", d.itemCount_stockover);
  f("itemCount_free_ticket", d.itemCount_free_ticket), f("isRated", d.isRated), f("noAds", d.noAds);
  f("nickName", d.nickName);
}
// An empty list still satisfies HasMembers, so the record is written as {} and reads from an
// object with no effect.
template <Rec<UserDailyData> R, class F>
void Members(R&, F&&) {}
template <Rec<UserSettingData> R, class F>
void Members(R& d, F&& f) {
  f("SFXOn", d.SFXOn), f("BGMOn", d.BGMOn), f("isTileStockDirUp", d.isTileStockDirUp);
}
template <Rec<UserLoginData> R, class F>
void Members(R& d, F&& f) {
  f("loginDayCount", d.loginDayCount), f("prevAccessVersion", d.prevAccessVersion);
  // The times pass through as plain texts. They are not parsed here, so an unreadable time does
  // not make the load fail.
  f("lastAccessVersion", d.lastAccessVersion), f("registerTime", d.registerTime);
  f("prevAccessTime", d.prevAccessTime), f("lastAccessTime", d.lastAccessTime);
}
template <Rec<UserStageData> R, class F>
void Members(R& d, F&& f) {
  f("maxStage", d.maxStage), f("currentWorldmapID", d.currentWorldmapID), f("playCountInfo", d.playCountInfo);
  f("clearStarInfo", d.clearStarInfo), f("clearedLevelPlayCount", d.clearedLevelPlayCount);
}
template <Rec<UserSkinData> R, class F>
void Members(R& d, F&& f) {
  f("selectedTileArt", d.selectedTileArt), f("unlockedTileArts", d.unlockedTileArts);
  f("tileArtUnlockProgress", d.tileArtUnlockProgress), f("selectedBackground", d.selectedBackground);
  f("unlockedBackground", d.unlockedBackground), f("backgroundUnlockProgress", d.backgroundUnlockProgress);
}
template <Rec<UserLogData> R, class F>
void Members(R& d, F&& f) {
  f("missionClearCount", d.missionClearCount), f("totalMissionCompleteCount", d.totalMissionCompleteCount);
  f("missionAchieveScore", d.missionAchieveScore), f("totalMissionAchieveScore", d.totalMissionAchieveScore);
  f("totalPlayCount", d.totalPlayCount), f("payCount", d.payCount);
  // The two prices are the float members of this list; Write sends them through FloatForJson.
  f("totalPayLocalPrice", d.totalPayLocalPrice), f("totalPayDollarPrice", d.totalPayDollarPrice);
  f("RewardAdCompleteCount", d.RewardAdCompleteCount), f("totalGainHarvestCoin", d.totalGainHarvestCoin);
  f("totalHarvestCount", d.totalHarvestCount), f("todayHarvestCount", d.todayHarvestCount);
  f("itemUseCount", d.itemUseCount);
}
template <Rec<UserMissionInfo> R, class F>
void Members(R& d, F&& f) {
  f("id", d.id), f("goalCount", d.goalCount), f("progressCount", d.progressCount), f("goalStage", d.goalStage);
}
template <Rec<UserMissionData> R, class F>
void Members(R& d, F&& f) {
  f("dailyMissionClearCount", d.dailyMissionClearCount), f("missionRewardReceived", d.missionRewardReceived);
  f("accumulateMissionScore", d.accumulateMissionScore), f("missionInfoList", d.missionInfoList);
}
template <Rec<UserFarmData> R, class F>
void Members(R& d, F&& f) {
  f("nextHarvestTime", d.nextHarvestTime), f("userFarmFieldTimeData", d.userFarmFieldTimeData);
}
template <Rec<UserStarBoxHistoryData> R, class F>
void Members(R& d, F&& f) {
  f("dicUserStarBoxRewardHistory", d.dicUserStarBoxRewardHistory);
  f("dicUserStarBoxLevel", d.dicUserStarBoxLevel);
  f("dicUserReachedStarBoxHarvestHistory", d.dicUserReachedStarBoxHarvestHistory);
}
template <Rec<UserPickGameHistory> R, class F>
void Members(R& d, F&& f) {
  f("dicPickGameRewardHistory", d.dicPickGameRewardHistory);
}
template <Rec<UserStarPassRewardHistory> R, class F>
void Members(R& d, F&& f) {
  f("dicUserStarPassRewardHistory", d.dicUserStarPassRewardHistory);
}
template <Rec<ProductBuyInfo> R, class F>
void Members(R& d, F&& f) {
  f("productName", d.productName), f("buyCount", d.buyCount);
}
template <Rec<UserBuyCount> R, class F>
void Members(R& d, F&& f) {
  f("startPackCloseTime", d.startPackCloseTime), f("productBuyInfos", d.productBuyInfos);
}
template <Rec<UserAdData> R, class F>
void Members(R& d, F&& f) {
  f("adRefreshTime", d.adRefreshTime), f("adCountResetTime", d.adCountResetTime);
  f("remainCount", d.remainCount), f("adHarvestCount", d.adHarvestCount);
}
template <Rec<RankData> R, class F>
void Members(R& d, F&& f) {
  f("uid", d.uid), f("nick", d.nick), f("value", d.value);
}
template <Rec<UserRankingData> R, class F>
void Members(R& d, F&& f) {
  f("rankStartTime", d.rankStartTime), f("rankingDatas", d.rankingDatas);
}
// With this list a date-time is stored as a nested object of its parts, unlike the login times,
// which are texts.
template <Rec<SerializableDateTime> R, class F>
void Members(R& d, F&& f) {
  f("year", d.year), f("month", d.month), f("day", d.day), f("hour", d.hour), f("minute", d.minute);
  f("second", d.second);
}
template <Rec<UserData> R, class F>
void Members(R& d, F&& f) {
  f("commonData", d.commonData), f("dailyData", d.dailyData), f("settingData", d.settingData);
  f("loginData", d.loginData), f("stageData", d.stageData), f("skinData", d.skinData);
  f("logData", d.logData), f("userMissionData", d.userMissionData), f("userFarmData", d.userFarmData);
  f("userStarBoxHistoryHistoryData", d.userStarBoxHistoryHistoryData);
  f("userPickGameHistoryData", d.userPickGameHistoryData);
  // The capital first letters are part of the stored names. With another spelling, Read would not
  // find the stored value and would leave the default in place.
  f("UserStarPassRewardHistory", d.UserStarPassRewardHistory), f("UserBuyCount", d.UserBuyCount);
  f("userAdData", d.userAdData), f("UserRankingData", d.UserRankingData);
}

// True when a Members overload above accepts T. It picks the object branch in Write and Read, so
// the overload of a new record must stand before this concept to be found.
template <class T>
concept HasMembers = requires(T& t) {
  Members(t, [](const char*, auto&) {});
};

// Matches a dictionary of either key type, so int and GameItemType keys share one branch in Write
// and in Read.
template <class T>
struct IsDictionary : std::false_type {};
template <class K>
struct IsDictionary<SerializableDictionary<K>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// ---- writing ---------------------------------------------------------------------------------------------

// The shortest text that reads back as the same float, so 0.1f is written as 0.1 and not 0.10000000149.
double FloatForJson(float v) {
  // JSON has no notation for infinity or NaN, so such a value is stored as 0.
  if (!std::isfinite(v)) return 0;
  char buf[32];
  auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  double d = 0;
  // The short decimal text is read again as a double, and that double prints with the same few
  // digits. Widening v directly would carry the float's rounding error into the text.
  std::from_chars(buf, end, d);
  return d;
}

// Turns a value into JSON, choosing the branch by type at compile time and calling itself for
// members and list elements.
template <class T>
Json Write(const T& v) {
  if constexpr (HasMembers<T>) {
    // Starts as an object and not as a default Json, which is null, so a record without members
    // gives {}.
    Json obj = Json::object();
    Members(v, [&](const char* name, const auto& member) { obj[name] = Write(member); });
    return obj;
  } else if constexpr (IsDictionary<T>::value) {
    // Entry i of keys belongs to entry i of values: 3 -> 1 and 7 -> 2 become "keys": [3,7] and
    // "values": [1,2]. Both start as arrays so that an empty dictionary gives [] and not null.
    Json keys = Json::array();
    Json values = Json::array();
    for (const auto& [key, value] : v.Entries()) {
      keys.push_back(static_cast<int>(key));
      values.push_back(value);
    }
    Json obj = Json::object();
    obj["keys"] = std::move(keys);
    obj["values"] = std::move(values);
    return obj;
  } else if constexpr (IsVector<T>::value) {
    Json arr = Json::array();
    for (const auto& e : v) arr.push_back(Write(e));
    return arr;
  } else if constexpr (std::is_same_v<T, float>) {
    // Must come before the general branch, which would widen the float to a double with all its
    // digits.
    return FloatForJson(v);
  } else {
    return Json(v);
  }
}

// ---- reading ---------------------------------------------------------------------------------------------

struct ReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Ends the reading by throwing; ParseUserData turns the exception into a failed Result. The path
// is empty for the outermost object, otherwise the message reads like "commonData.coin: expected a
// number".
[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw ReadError(path.empty() ? what : path + ": " + what);
}

// Accepts integers and also floats without a fraction: 3.0 gives 3, while 3.5 is refused.
int ReadInt(const Json& j, const std::string& path) {
  if (j.is_number_integer()) {
    auto v = j.get<std::int64_t>();
    // A value above the int64 range wraps when read as signed: 18446744073709551615 becomes -1 and
    // would pass the range test below. The unsigned form is therefore tested first.
    if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX)) {
      Fail(path, "number out of range");
    }
    if (v < INT32_MIN || v > INT32_MAX) Fail(path, "number out of range");
    return static_cast<int>(v);
  }
  if (j.is_number_float()) {
    double d = j.get<double>();
    // The range is tested while the value is still a double, because casting one that does not fit
    // an int is undefined.
    if (!std::isfinite(d) || d != std::trunc(d) || d < INT32_MIN || d > INT32_MAX) {
      Fail(path, "expected a whole number");
    }
    return static_cast<int>(d);
  }
  Fail(path, "expected a number");
}

// Reads j into out by the type of T; path names the place for error messages. Records are filled
// member by member in place, while lists and dictionaries are built aside and replace the old
// content only when complete.
template <class T>
void Read(const Json& j, T& out, const std::string& path) {
  if (j.is_null()) return;  // absent: the default stays
  if constexpr (HasMembers<T>) {
    if (!j.is_object()) Fail(path, "expected an object");
    Members(out, [&](const char* name, auto& member) {
      auto it = j.find(name);
      // The search goes by the names in the member list, so the order of members in the text does
      // not matter.
      if (it != j.end()) Read(*it, member, path.empty() ? name : path + "." + name);
    });
  } else if constexpr (IsDictionary<T>::value) {
    using Key = typename T::KeyType;
    if (!j.is_object()) Fail(path, "expected an object of keys and values");
    std::vector<int> keys;
    std::vector<int> values;
    // A missing list stays empty, so {} reads as an empty dictionary.
    if (auto it = j.find("keys"); it != j.end()) Read(*it, keys, path + ".keys");
    if (auto it = j.find("values"); it != j.end()) Read(*it, values, path + ".values");
    std::vector<Key> typedKeys;
    // Keys are read as ints and then cast, since Read has no branch for an enum.
    for (int k : keys) typedKeys.push_back(static_cast<Key>(k));
    std::string error;
    auto d = T::FromLists(typedKeys, values, &error);
    if (!d) Fail(path, error);
    out = std::move(*d);
  } else if constexpr (IsVector<T>::value) {
    if (!j.is_array()) Fail(path, "expected a list");
    T list;
    for (std::size_t i = 0; i < j.size(); ++i) {
      // Each element starts from its defaults, so a null element keeps its place: [1,null] reads
      // as 1, 0 in a list of ints.
      typename T::value_type e{};
      // The index joins the path, as in "userMissionData.missionInfoList[2].id".
      Read(j[i], e, path + "[" + std::to_string(i) + "]");
      list.push_back(std::move(e));
    }
    out = std::move(list);
  } else if constexpr (std::is_same_v<T, int>) {
    out = ReadInt(j, path);
  } else if constexpr (std::is_same_v<T, float>) {
    if (!j.is_number()) Fail(path, "expected a number");
    double d = j.get<double>();
    // Tested before narrowing, because a double beyond the float range has no defined float value.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
      Fail(path, "number out of range");
    out = static_cast<float>(d);
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) Fail(path, "expected true or false");
    out = j.get<bool>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) Fail(path, "expected a text");
    out = j.get<std::string>();
  } else {
    // The condition depends on T, so it stops the build only when a member of an unsupported type
    // is actually read.
    static_assert(sizeof(T) == 0, "no reader for this member type");
  }
}

}  // namespace

// Text members must hold valid UTF-8, because dump() with its default settings throws on other
// bytes.
std::string UserDataToJson(const UserData& data) {
  return Write(data).dump();
}

Result<UserData> ParseUserData(std::string_view text) {
  // Nesting is judged on the raw text, so a text refused here never reaches the parser.
  if (auto deep = engine::JsonNestingError(text); !deep.empty()) return Result<UserData>::Fail(deep);
  // With exceptions off, broken JSON comes back as a discarded value, which the next line tests.
  Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return Result<UserData>::Fail("not valid JSON");
  // Read alone would not refuse the text null: it returns at once on null, and the result would be
  // a record of defaults.
  if (!j.is_object()) return Result<UserData>::Fail("not a JSON object");
  UserData data;
  try {
    Read(j, data, "");
  } catch (const ReadError& e) {
    // The partly filled record is dropped here, so a caller gets either a complete reading or the
    // reason for the failure.
    return Result<UserData>::Fail(e.what());
  }
  return Result<UserData>::Ok(std::move(data));
}

}  // namespace croptangle::player
