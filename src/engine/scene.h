// The seam between the application and its screens: a scene builds its nodes under a canvas of its own when
// loaded and is torn down with it. The application owns the current scene and switches between frames.
#pragma once

#include <string_view>

namespace croptangle::engine {

class Engine;
class Node;

class Scene {
 public:
  virtual ~Scene() = default;
  virtual std::string_view Name() const = 0;
  // Builds the scene under `root`, a full-screen canvas made for it (destroyed after Unload).
  virtual void Load(Engine& engine, Node& root) = 0;
  // Once per frame after the engine's step.
  virtual void Update(double /*dt*/) {}
  virtual void Unload() {}
};

}  // namespace croptangle::engine
