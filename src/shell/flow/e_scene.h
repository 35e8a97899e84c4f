// The scenes of the application, loaded by name (the value name), and the kinds of transition between them.
#pragma once

#include <optional>
#include <string_view>

namespace croptangle::shell {

enum class E_SCENE { Null = 0, FirstLoadScene = 1, Lobby = 2, Game = 3, MapTool = 4 };

enum class LoadingType { None = -1, Fade_Default = 0, Dissolve = 1 };

// "Lobby" for E_SCENE::Lobby; "Null" for anything outside the enumeration.
std::string_view SceneName(E_SCENE scene);
// The scene a name stands for; none for an unknown name.
std::optional<E_SCENE> SceneFromName(std::string_view name);

}  // namespace croptangle::shell
