// Scene names: a scene is loaded by the name of its E_SCENE value.
#include "shell/flow/e_scene.h"

namespace croptangle::shell {

std::string_view SceneName(E_SCENE scene) {
  switch (scene) {
    case E_SCENE::FirstLoadScene:
      return "FirstLoadScene";
    case E_SCENE::Lobby:
      return "Lobby";
    case E_SCENE::Game:
      return "Game";
    case E_SCENE::MapTool:
      return "MapTool";
    case E_SCENE::Null:
      break;
  }
  return "Null";
}

std::optional<E_SCENE> SceneFromName(std::string_view name) {
  for (E_SCENE s :
       {E_SCENE::Null, E_SCENE::FirstLoadScene, E_SCENE::Lobby, E_SCENE::Game, E_SCENE::MapTool}) {
    if (SceneName(s) == name) return s;
  }
  return std::nullopt;
}

}  // namespace croptangle::shell
