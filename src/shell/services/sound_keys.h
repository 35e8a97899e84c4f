// The sound keys: music (E_BGM) and effects (E_SFX). The names are the clip file names of assets/sounds/ and
// the numbers are those of the sound list; neither may change.
#pragma once

#include <optional>
#include <string_view>

namespace croptangle::shell {

enum class E_BGM { kw_bgm = 0, kw_in_amb = 1 };
inline constexpr int kBgmCount = 2;

enum class E_SFX {
  kw_ui_click = 0,
  sk_crt_common_creatcoin_1 = 1,
  sk_crt_common_creatcoin_2 = 2,
  sk_crt_common_destroy = 3,
  sk_crt_common_pick = 4,
  sk_crt_common_summons = 5,
  sk_crt_common_unlock = 6,
  sk_crt_useditem_click = 7,
  sk_crt_useditem_shuffle = 8,
  sk_crt_useditem_undo = 9,
  sk_crt_jewel_get = 10,
  sk_crt_result_popup_star_01 = 11,
  sk_crt_result_popup_star_02 = 12,
  sk_crt_result_popup_star_03 = 13,
  kw_common_popup_open = 14,
  sk_crt_common_popup_reward = 15,
  sk_crt_result_popup_fail = 16,
  kw_common_popup_close = 17,
  kw_move_level_ball = 18,
  kw_lobby_get_star_1 = 19,
  kw_lobby_get_star_2 = 20,
  kw_lobby_get_star_3 = 21,
  kw_lobby_harvest = 22,
  kw_lobby_harvest_new_crop_popup = 23,
  kw_in_clear_popup_jingle = 24,
  kw_coin_count_loop = 25,
  kw_clear_get_3_star = 26,
  kw_clear_get_2_star = 27,
  kw_clear_get_1_star = 28,
  kw_block_full_alert = 29,
  sk_crt_block_full_alert = 30,
  sk_crt_in_block_spin = 31,
  sk_crt_common_block_touch = 32,
  sfx_gold_tile_get = 33,
  sfx_gold_tile_touch = 34,
  sk_crt_roulette_get_star = 35,
};
inline constexpr int kSfxCount = 36;

// Empty for a number outside the enumeration.
std::string_view SoundKeyName(E_BGM key);
std::string_view SoundKeyName(E_SFX key);
std::optional<E_BGM> BgmFromName(std::string_view name);
std::optional<E_SFX> SfxFromName(std::string_view name);

}  // namespace croptangle::shell
