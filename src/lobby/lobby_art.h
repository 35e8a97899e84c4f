// The lobby's small drawn pictures: stars, coins, the padlock, the cursor pin, the flag, and the crop
// pictures named by the level balls' crop-icon keys.
#pragma once

#include <string>
#include <string_view>

#include "engine/color.h"
#include "engine/node.h"
#include "shell/services/reward_icons.h"

namespace croptangle::engine {
class Renderer;
}

namespace croptangle::lobby {

// The picture of a crop by its table name ("Carrot"...), as an emoji; a sprout for an unknown name.
std::string CropEmoji(std::string_view cropName);
// The picture of a reward type by its picture name ("reward_Coin"...), as an emoji.
using shell::RewardEmoji;

// A five-pointed star filling the node (gold with a rim; `filled` false draws an empty slot).
class StarIcon : public engine::Node {
 public:
  explicit StarIcon(std::string name = {}, bool filled = true) : Node(std::move(name)), filled_(filled) {}
  void SetFilled(bool filled) { filled_ = filled; }
  void Draw(engine::Renderer& r) override;

 private:
  bool filled_;
};

// A gold coin filling the node.
class CoinIcon : public engine::Node {
 public:
  using Node::Node;
  void Draw(engine::Renderer& r) override;
};

// A padlock filling the node.
class LockIcon : public engine::Node {
 public:
  using Node::Node;
  void Draw(engine::Renderer& r) override;
};

// The cursor: a red map pin whose tip is at the node's bottom centre.
class PinIcon : public engine::Node {
 public:
  using Node::Node;
  void Draw(engine::Renderer& r) override;
};

// A pennant on a pole, the pole's foot at the node's bottom left.
class FlagIcon : public engine::Node {
 public:
  explicit FlagIcon(std::string name = {}, engine::Color cloth = engine::Color::Rgb(229, 57, 53))
      : Node(std::move(name)), cloth_(cloth) {}
  void Draw(engine::Renderer& r) override;

 private:
  engine::Color cloth_;
};

// Draws a five-pointed star of outer radius `radius` at `c`.
void DrawStar(engine::Renderer& r, engine::Vec2 c, float radius, const engine::Color& fill);

}  // namespace croptangle::lobby
