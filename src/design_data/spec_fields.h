// The stored fields of every table record by name, in their stored order: the one place that the JSON form
// and the spreadsheet columns read the field names from.
#pragma once

#include <string_view>
#include <tuple>
#include <type_traits>

#include "design_data/spec_data.h"

namespace croptangle::design_data {

// Ties a stored name to a pointer to member. R is the record and M the member's own type, so a
// visitor receives each field as a typed reference and can overload on int or string.
template <class R, class M>
struct FieldDef {
  // A view that owns nothing; CROPTANGLE_FIELD fills it from a string literal, which lives as long
  // as the program.
  std::string_view name;
  M R::*member;
};
// Lets the macro write FieldDef without template arguments: both R and M are deduced from the
// member pointer alone.
template <class R, class M>
FieldDef(std::string_view, M R::*) -> FieldDef<R, M>;

// Specialised for each record: static constexpr auto Get() returns a tuple of FieldDef. Derived lists are
// not fields.
template <class R>
struct RecordFields;

// Calls f(name, fieldReference) for every stored field of `record` (const or not).
template <class R, class F>
void ForEachField(R& record, F&& f) {
  // std::apply unpacks the tuple and the comma fold calls f once per field from left to right, so
  // the visiting order is the order in Get(). The const is removed only to find the
  // specialisation; a const record still hands out const references. A record without a
  // specialisation does not compile, as the primary template is only declared.
  std::apply([&](const auto&... def) { (f(def.name, record.*(def.member)), ...); },
             RecordFields<std::remove_const_t<R>>::Get());
}

// Builds the name and the pointer from one token so that they cannot drift apart:
// CROPTANGLE_FIELD(T, gid) gives "gid" and &T::gid. Renaming a member therefore also renames its
// stored field. The macro is undefined again at the end so that it does not leak into including
// files.
#define CROPTANGLE_FIELD(Type, name)     \
  FieldDef {                             \
    std::string_view(#name), &Type::name \
  }

// The pattern for every record below: a member left out of the tuple still compiles but is never
// visited by ForEachField, so a new stored member must be added here too.
template <>
struct RecordFields<SpecDataVersion> {
  static constexpr auto Get() {
    using T = SpecDataVersion;
    return std::tuple{CROPTANGLE_FIELD(T, table_name), CROPTANGLE_FIELD(T, table_gid),
                      CROPTANGLE_FIELD(T, table_version)};
  }
};

template <>
struct RecordFields<MapPacketData> {
  static constexpr auto Get() {
    using T = MapPacketData;
    // Both id and gid are stored; the level updater places rows by gid.
    return std::tuple{CROPTANGLE_FIELD(T, id),         CROPTANGLE_FIELD(T, gid),
                      CROPTANGLE_FIELD(T, difficulty), CROPTANGLE_FIELD(T, size),
                      CROPTANGLE_FIELD(T, rewardCoin), CROPTANGLE_FIELD(T, exp),
                      CROPTANGLE_FIELD(T, maps)};
  }
};

template <>
struct RecordFields<SpecOption> {
  static constexpr auto Get() {
    using T = SpecOption;
    // The order here is the stored order, so entries must not be rearranged for looks.
    return std::tuple{CROPTANGLE_FIELD(T, id), CROPTANGLE_FIELD(T, option_id), CROPTANGLE_FIELD(T, value)};
  }
};

template <>
struct RecordFields<SpecSkin> {
  static constexpr auto Get() {
    using T = SpecSkin;
    // unlockType is visited as the plain int it is declared as, not as the UnlockType enum, so a
    // visitor needs no case for enums.
    return std::tuple{CROPTANGLE_FIELD(T, id),          CROPTANGLE_FIELD(T, sourceName),
                      CROPTANGLE_FIELD(T, localizeKey), CROPTANGLE_FIELD(T, unlockType),
                      CROPTANGLE_FIELD(T, price),       CROPTANGLE_FIELD(T, updatedVersion)};
  }
};

template <>
struct RecordFields<SpecShopProduct> {
  static constexpr auto Get() {
    using T = SpecShopProduct;
    // Each reward type is followed by its amount, five pairs in all. ProductNameKey is computed
    // from product_name and so has no entry.
    return std::tuple{CROPTANGLE_FIELD(T, id),
                      CROPTANGLE_FIELD(T, product_name),
                      CROPTANGLE_FIELD(T, aos_product_id),
                      CROPTANGLE_FIELD(T, ios_product_id),
                      CROPTANGLE_FIELD(T, amazon_product_id),
                      CROPTANGLE_FIELD(T, rewardType1),
                      CROPTANGLE_FIELD(T, rewardAmount1),
                      CROPTANGLE_FIELD(T, rewardType2),
                      CROPTANGLE_FIELD(T, rewardAmount2),
                      CROPTANGLE_FIELD(T, rewardType3),
                      CROPTANGLE_FIELD(T, rewardAmount3),
                      CROPTANGLE_FIELD(T, rewardType4),
                      CROPTANGLE_FIELD(T, rewardAmount4),
                      CROPTANGLE_FIELD(T, rewardType5),
                      CROPTANGLE_FIELD(T, rewardAmount5),
                      CROPTANGLE_FIELD(T, discountRate),
                      CROPTANGLE_FIELD(T, price),
                      CROPTANGLE_FIELD(T, buyCount)};
  }
};

template <>
struct RecordFields<SpecLocalize> {
  static constexpr auto Get() {
    using T = SpecLocalize;
    // One text column per language; a further language needs both a member in SpecLocalize and an
    // entry here.
    return std::tuple{CROPTANGLE_FIELD(T, id), CROPTANGLE_FIELD(T, key), CROPTANGLE_FIELD(T, kr),
                      CROPTANGLE_FIELD(T, en), CROPTANGLE_FIELD(T, ja),  CROPTANGLE_FIELD(T, es)};
  }
};

template <>
struct RecordFields<SpecMission> {
  static constexpr auto Get() {
    using T = SpecMission;
    // Three reward pairs, against five in the shop rows. The goal is stored as text.
    return std::tuple{CROPTANGLE_FIELD(T, id),
                      CROPTANGLE_FIELD(T, missionGoal),
                      CROPTANGLE_FIELD(T, missionScript),
                      CROPTANGLE_FIELD(T, missionValueMin),
                      CROPTANGLE_FIELD(T, missionValueMax),
                      CROPTANGLE_FIELD(T, rewardType1),
                      CROPTANGLE_FIELD(T, rewardAmount1),
                      CROPTANGLE_FIELD(T, rewardType2),
                      CROPTANGLE_FIELD(T, rewardAmount2),
                      CROPTANGLE_FIELD(T, rewardType3),
                      CROPTANGLE_FIELD(T, rewardAmount3),
                      CROPTANGLE_FIELD(T, updatedVersion)};
  }
};

template <>
struct RecordFields<SpecFarm> {
  static constexpr auto Get() {
    using T = SpecFarm;
    // The list columns appear as their raw text. The parsed lists are private members rebuilt from
    // that text, so they are not listed.
    return std::tuple{CROPTANGLE_FIELD(T, id),
                      CROPTANGLE_FIELD(T, farmName),
                      CROPTANGLE_FIELD(T, cropsType),
                      CROPTANGLE_FIELD(T, cropName),
                      CROPTANGLE_FIELD(T, startLevel),
                      CROPTANGLE_FIELD(T, endLevel),
                      CROPTANGLE_FIELD(T, fieldCount),
                      CROPTANGLE_FIELD(T, fieldIds),
                      CROPTANGLE_FIELD(T, fieldUnlockLevel),
                      CROPTANGLE_FIELD(T, rewardCoin),
                      CROPTANGLE_FIELD(T, rewardRateByPhase)};
  }
};

template <>
struct RecordFields<SpecStarBox> {
  static constexpr auto Get() {
    using T = SpecStarBox;
    // rewadableAmount and upgradNeedStarAmount are spelled as the members are, and those spellings
    // are the stored names: changing them changes what is looked up.
    return std::tuple{CROPTANGLE_FIELD(T, id),
                      CROPTANGLE_FIELD(T, farmID),
                      CROPTANGLE_FIELD(T, startLevel),
                      CROPTANGLE_FIELD(T, endLevel),
                      CROPTANGLE_FIELD(T, rewadableAmount),
                      CROPTANGLE_FIELD(T, upgradNeedStarAmount),
                      CROPTANGLE_FIELD(T, opened)};
  }
};

template <>
struct RecordFields<SpecPickGame> {
  static constexpr auto Get() {
    using T = SpecPickGame;
    // The three reward columns are raw list text. opened is a stored field as well, although an
    // update of a known row does not copy it.
    return std::tuple{CROPTANGLE_FIELD(T, id), CROPTANGLE_FIELD(T, rewardType),
                      CROPTANGLE_FIELD(T, rewardCount), CROPTANGLE_FIELD(T, rewardRate),
                      CROPTANGLE_FIELD(T, opened)};
  }
};

template <>
struct RecordFields<SpecTargetBonus> {
  static constexpr auto Get() {
    using T = SpecTargetBonus;
    // rewardRate comes before rewardType here, the reverse of the pick-game rows, which matters to
    // code that goes by position.
    return std::tuple{CROPTANGLE_FIELD(T, id), CROPTANGLE_FIELD(T, rewardRate),
                      CROPTANGLE_FIELD(T, rewardType)};
  }
};

template <>
struct RecordFields<SpecStarPass> {
  static constexpr auto Get() {
    using T = SpecStarPass;
    // Four reward pairs after the goal, each type directly before its amount.
    return std::tuple{CROPTANGLE_FIELD(T, id),          CROPTANGLE_FIELD(T, goalAmount),
                      CROPTANGLE_FIELD(T, rewardType1), CROPTANGLE_FIELD(T, rewardAmount1),
                      CROPTANGLE_FIELD(T, rewardType2), CROPTANGLE_FIELD(T, rewardAmount2),
                      CROPTANGLE_FIELD(T, rewardType3), CROPTANGLE_FIELD(T, rewardAmount3),
                      CROPTANGLE_FIELD(T, rewardType4), CROPTANGLE_FIELD(T, rewardAmount4)};
  }
};

template <>
struct RecordFields<SpecBadWord> {
  static constexpr auto Get() {
    using T = SpecBadWord;
    // Has an entry although no server answer carries this table, so that ForEachField can visit
    // its rows as well.
    return std::tuple{CROPTANGLE_FIELD(T, id), CROPTANGLE_FIELD(T, word)};
  }
};

#undef CROPTANGLE_FIELD

}  // namespace croptangle::design_data
