// Names of the sound keys, as written in assets/sounds/sounds.json.
#include "shell/services/sound_keys.h"

#include <array>

namespace croptangle::shell {
namespace {

// Translates between sound keys and their names in both directions. The position of a name in its
// table is the number of its key, so one table per kind serves both the lookup by key, which is an
// index, and the lookup by name, which is a search. The order here must therefore follow the
// enumerations in the header exactly.
constexpr std::array<std::string_view, kBgmCount> kBgmNames = {"kw_bgm", "kw_in_amb"};

// For example, kw_common_popup_open stands at index 14, its number in E_SFX. A name inserted in
// the middle would shift every later key to a wrong clip.
constexpr std::array<std::string_view, kSfxCount> kSfxNames = {
    "kw_ui_click",
    "sk_crt_common_creatcoin_1",
    "sk_crt_common_creatcoin_2",
    "sk_crt_common_destroy",
    "sk_crt_common_pick",
    "sk_crt_common_summons",
    "sk_crt_common_unlock",
    "sk_crt_useditem_click",
    "sk_crt_useditem_shuffle",
    "sk_crt_useditem_undo",
    "sk_crt_jewel_get",
    "sk_crt_result_popup_star_01",
    "sk_crt_result_popup_star_02",
    "sk_crt_result_popup_star_03",
    "kw_common_popup_open",
    "sk_crt_common_popup_reward",
    "sk_crt_result_popup_fail",
    "kw_common_popup_close",
    "kw_move_level_ball",
    "kw_lobby_get_star_1",
    "kw_lobby_get_star_2",
    "kw_lobby_get_star_3",
    "kw_lobby_harvest",
    "kw_lobby_harvest_new_crop_popup",
    "kw_in_clear_popup_jingle",
    "kw_coin_count_loop",
    "kw_clear_get_3_star",
    "kw_clear_get_2_star",
    "kw_clear_get_1_star",
    "kw_block_full_alert",
    "sk_crt_block_full_alert",
    "sk_crt_in_block_spin",
    "sk_crt_common_block_touch",
    "sfx_gold_tile_get",
    "sfx_gold_tile_touch",
    "sk_crt_roulette_get_star",
};

// The index stays signed so that a negative number is caught before the cast; for the effects, -1
// and 36 both give an empty name.
template <std::size_t N>
std::string_view At(const std::array<std::string_view, N>& names, int i) {
  if (i < 0 || i >= static_cast<int>(N)) return {};
  return names[static_cast<std::size_t>(i)];
}

template <class E, std::size_t N>
std::optional<E> Find(const std::array<std::string_view, N>& names, std::string_view name) {
  // Compares whole names with case; "kw_in_amb" matches at index 1 and becomes E_BGM::kw_in_amb,
  // while the same name searched among the effects finds nothing.
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace

std::string_view SoundKeyName(E_BGM key) {
  return At(kBgmNames, static_cast<int>(key));
}
std::string_view SoundKeyName(E_SFX key) {
  return At(kSfxNames, static_cast<int>(key));
}
std::optional<E_BGM> BgmFromName(std::string_view name) {
  return Find<E_BGM>(kBgmNames, name);
}
std::optional<E_SFX> SfxFromName(std::string_view name) {
  return Find<E_SFX>(kSfxNames, name);
}

}  // namespace croptangle::shell
