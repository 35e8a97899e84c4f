// Image: a node that draws a picture (a whole texture or a sprite cut from an atlas) filling its rectangle.
#pragma once

#include "engine/geometry.h"
#include "engine/node.h"
#include "engine/texture.h"

namespace croptangle::engine {

// A picture: a texture and the pixel rectangle of it to show (empty: all of it).
struct Sprite {
  TexturePtr texture;
  Rect source;
  bool Valid() const { return texture != nullptr; }
  Vec2 PixelSize() const {
    if (!texture) return {0, 0};
    return source.w > 0 ? Vec2{source.w, source.h}
                        : Vec2{static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
  }
};

class Image : public Node {
 public:
  explicit Image(std::string name = {}, Sprite sprite = {})
      : Node(std::move(name)), sprite_(std::move(sprite)) {}
  void SetSprite(Sprite sprite) { sprite_ = std::move(sprite); }
  const Sprite& GetSprite() const { return sprite_; }
  // Keeps the picture's proportions, fitted inside the rectangle.
  void SetPreserveAspect(bool on) { preserveAspect_ = on; }
  // Makes the node as large as its picture times `scale` (design units per picture pixel).
  void SetNativeSize(float scale = 1);

  void Draw(Renderer& r) override;

 private:
  Sprite sprite_;
  bool preserveAspect_ = false;
};

}  // namespace croptangle::engine
