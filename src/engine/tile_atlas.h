// Tile pictures: the art sets of assets/art/tile_arts.json (20 pictures, a gold picture and a tile back per
// set) drawn once at start-up from the colour emoji font into one atlas texture, and the tile body drawn
// procedurally around a picture. Without the definitions file a built-in set of 20 fruits serves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/status.h"
#include "engine/color.h"
#include "engine/image.h"
#include "engine/texture.h"

namespace croptangle::engine {

class FontLibrary;
class PictureFileCache;
class Renderer;

struct TilePicture {
  std::string name;
  std::string emoji;  // UTF-8
};

struct TileArtSet {
  std::string sourceName;
  Color faceColor = Color::Rgb(0xFF, 0xF8, 0xE7);
  Color borderColor = Color::Rgb(0xE8, 0xA3, 0x3D);
  Color backColor = Color::Rgb(0xF6, 0xC7, 0x7E);
  Color backEdgeColor = Color::Rgb(0xC9, 0x82, 0x3A);
  TilePicture gold;
  std::vector<TilePicture> arts;  // exactly kArtCount
};

// Proportions of the tile body, as fractions of the tile's size.
struct TileBodyStyle {
  float cornerRadius = 0.16f;
  float borderWidth = 0.05f;
  float edgeDepth = 0.08f;
  float pictureScale = 0.72f;
};

class TileAtlas {
 public:
  static constexpr int kArtCount = 20;
  static constexpr int kCellSize = 128;  // pixels per picture in the atlas
  static constexpr int kColumns = 16;

  TileAtlas();
  ~TileAtlas();
  TileAtlas(TileAtlas&&) noexcept;
  TileAtlas& operator=(TileAtlas&&) noexcept;

  // Reads the art-set definitions. On any error the sets already held (the built-in fruits at first) stay.
  Status LoadDefinitions(const std::filesystem::path& file);
  Status ParseDefinitions(std::string_view json);
  static TileArtSet FallbackSet();

  const std::vector<TileArtSet>& Sets() const { return sets_; }
  const TileBodyStyle& BodyStyle() const { return body_; }
  // The set of that source name; the first set when there is none of that name.
  const TileArtSet& Set(std::string_view sourceName) const;
  int SetIndex(std::string_view sourceName) const;

  // Draws every picture into the atlas (on the CPU), then makes its texture with `renderer` (null: surface
  // only, for tools and tests). Pictures the emoji font lacks are drawn from the text font, or left blank.
  // With `files`, an atlas kept from an earlier start with the same sets, body and fonts is loaded
  // instead, and a newly drawn one is kept.
  Status Build(FontLibrary& fonts, Renderer* renderer, const PictureFileCache* files = nullptr);
  // The same on a worker thread: BeginBuild loads a kept atlas or draws it aside (with faces of its own),
  // BuildReady takes it once it is there (true then), and the first use that needs the pictures before
  // that waits for them, so that nothing is ever drawn without them. The fonts and the file cache must
  // outlive the building; this atlas's destruction waits for it.
  Status BeginBuild(FontLibrary& fonts, Renderer* renderer, const PictureFileCache* files = nullptr);
  bool BuildReady();
  // What the atlas is drawn from: the sets, the body style, the fonts' files and the drawing's version.
  std::uint64_t PaintFingerprint(const FontLibrary& fonts) const;
  static constexpr const char* kFileName = "tile-atlas";
  // Bumped whenever Build draws differently, so that atlases kept on disk are drawn again.
  static constexpr std::uint64_t kPainterVersion = 1;
  // True once building has begun (the pictures are there whenever they are asked for).
  bool Built() const { return surface_ != nullptr || pending_ != nullptr; }
  const SurfacePtr& AtlasSurface() const {
    Complete();
    return surface_;
  }

  // art in 0..kArtCount-1; an art number out of range gives an empty sprite.
  Sprite Picture(std::string_view set, int art) const;
  Sprite Gold(std::string_view set) const;
  Sprite Back(std::string_view set) const;
  // The atlas pixel rectangle of a cell (for tests and tools).
  Rect CellRect(int setIndex, int slot) const;

  // A whole tile in `rect`: raised edge, rim, face and picture (art -1: the gold picture). Face down shows
  // the set's back.
  void DrawTile(Renderer& r, const Rect& rect, std::string_view set, int art, bool faceUp = true) const;

 private:
  Sprite Cell(int setIndex, int slot) const;
  // Takes the finished atlas and makes its texture.
  Status Finish(SurfacePtr atlas, Renderer* renderer) const;
  // An atlas being drawn: what it is drawn with and how far it has come.
  struct Pending;
  Status Begin(FontLibrary& fonts, Renderer* renderer, const PictureFileCache* files, bool aside);
  // Waits for the atlas being built (when one is) and makes its texture.
  void Complete() const;
  Status FinishPending() const;

  std::vector<TileArtSet> sets_;
  TileBodyStyle body_;
  // Building is finished by const uses (the first draw that needs the pictures), hence mutable.
  mutable std::unique_ptr<Pending> pending_;
  mutable SurfacePtr surface_;
  // The atlas pixels for as long as this atlas holds them, for making the texture again after the device
  // lost it (sprites handed out keep the texture, not the atlas).
  mutable std::shared_ptr<SDL_Surface*> pixels_;
  mutable TexturePtr texture_;
};

}  // namespace croptangle::engine
