// TileAtlas: definitions, atlas building from emoji, and tile drawing.
#include "engine/tile_atlas.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/base/logging.h"
#include "engine/font_library.h"
#include "engine/picture_file_cache.h"
#include "engine/raster.h"
#include "engine/renderer.h"
#include "engine/text_renderer.h"

namespace croptangle::engine {
namespace {

// Paints the art sets into one atlas of square cells and draws sprites and whole tiles from it.
// Begin hands copies of the sets to a drawing job, run at once or on a worker thread;
// FinishPending takes the resulting surface and makes the texture. Sprites and tiles go through
// Complete first, so an early use waits for the job. Definitions have to be loaded before
// building, since ParseDefinitions throws away an atlas already made. Cells are numbered set after
// set, with gold and back behind each set's pictures.
constexpr int kSlotsPerSet = TileAtlas::kArtCount + 2;  // pictures, gold, back
constexpr int kGoldSlot = TileAtlas::kArtCount;
constexpr int kBackSlot = TileAtlas::kArtCount + 1;
constexpr std::uint32_t kTileBodyTag = 0x5449'4C01;  // the cached tile body (see DrawTile)

// Reads bare hex digits: "1F347" gives U+1F347, the grapes. A character that is no hex digit, such
// as the U of a "U+" prefix, gives an empty text, which ReadPicture reports as a picture without
// emoji or code point.
std::string EmojiFromCodepoint(std::string_view hex) {
  char32_t cp = 0;
  for (char c : hex) {
    int d = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : -1;
    if (d < 0) return {};
    cp = cp * 16 + d;
  }
  std::string out;
  if (cp > 0 && cp <= 0x10FFFF) AppendUtf8(cp, out);
  return out;
}

// A picture record {name, codepoint, emoji}: the emoji text, else the code point.
bool ReadPicture(const nlohmann::json& j, TilePicture& out, std::string& error) {
  if (!j.is_object()) {
    error = "a picture is not an object";
    return false;
  }
  out.name = j.value("name", "");
  out.emoji = j.value("emoji", "");
  if (out.emoji.empty() && j.contains("codepoint") && j["codepoint"].is_string()) {
    out.emoji = EmojiFromCodepoint(j["codepoint"].get<std::string>());
  }
  if (out.emoji.empty()) {
    error = "picture \"" + out.name + "\" has neither an emoji nor a code point";
    return false;
  }
  return true;
}

bool ReadColor(const nlohmann::json& j, const char* key, Color& out, std::string& error) {
  if (!j.contains(key)) return true;  // keeps the default
  if (!j[key].is_string()) {
    error = std::string(key) + " is not a colour text";
    return false;
  }
  auto c = ParseHexColor(j[key].get<std::string>());
  if (!c) {
    error = std::string(key) + " is not a #RRGGBB colour: " + j[key].get<std::string>();
    return false;
  }
  out = *c;
  return true;
}

}  // namespace

TileArtSet TileAtlas::FallbackSet() {
  TileArtSet set;
  set.sourceName = "fruits";
  // The bound is kArtCount, so a longer list does not compile, but a shorter one would leave null
  // pointers for the loop below to turn into strings, which is undefined. Change the list and
  // kArtCount together.
  const char* names[kArtCount][2] = {
      {"grapes", "🍇"},    {"melon", "🍈"},       {"watermelon", "🍉"},     {"tangerine", "🍊"},
      {"lemon", "🍋"},     {"banana", "🍌"},      {"pineapple", "🍍"},      {"mango", "🥭"},
      {"red apple", "🍎"}, {"green apple", "🍏"}, {"pear", "🍐"},           {"peach", "🍑"},
      {"cherries", "🍒"},  {"strawberry", "🍓"},  {"blueberries", "🫐"}, {"kiwi fruit", "🥝"},
      {"tomato", "🍅"},    {"coconut", "🥥"},  {"avocado", "🥑"},     {"olive", "🫒"},
  };
  for (auto& n : names) set.arts.push_back({n[0], n[1]});
  set.gold = {"coin", "🪙"};
  return set;
}

TileAtlas::TileAtlas() {
  // With this set in place from the start, and ParseDefinitions refusing an empty list, index 0 is
  // a valid answer for SetIndex when a name is unknown.
  sets_.push_back(FallbackSet());
}

Status TileAtlas::LoadDefinitions(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Status::Error("cannot read " + file.string());
  std::stringstream ss;
  ss << in.rdbuf();
  Status s = ParseDefinitions(ss.str());
  if (!s) return Status::Error(file.string() + ": " + s.error());
  return s;
}

Status TileAtlas::ParseDefinitions(std::string_view text) {
  // The false turns exceptions off for broken JSON: it comes back as a discarded value, tested
  // next.
  nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return Status::Error("not a JSON object");
  if (!root.contains("artSets") || !root["artSets"].is_array() || root["artSets"].empty()) {
    return Status::Error("no artSets list");
  }
  // Sets gather in a local list and reach sets_ only after the last check, so an error return
  // halfway leaves the atlas and its definitions untouched.
  std::vector<TileArtSet> sets;
  std::string error;
  for (const auto& js : root["artSets"]) {
    if (!js.is_object()) return Status::Error("an art set is not an object");
    TileArtSet set;
    set.sourceName = js.value("sourceName", "");
    if (set.sourceName.empty()) return Status::Error("an art set has no sourceName");
    if (!ReadColor(js, "faceColor", set.faceColor, error) ||
        !ReadColor(js, "borderColor", set.borderColor, error) ||
        !ReadColor(js, "backColor", set.backColor, error) ||
        !ReadColor(js, "backEdgeColor", set.backEdgeColor, error)) {
      return Status::Error(set.sourceName + ": " + error);
    }
    // When "gold" is absent, ReadPicture is not called and error is still empty; that is how the
    // message tells "missing" from a bad record.
    if (!js.contains("gold") || !ReadPicture(js["gold"], set.gold, error)) {
      return Status::Error(set.sourceName + ": gold picture: " + (error.empty() ? "missing" : error));
    }
    if (!js.contains("tileArts") || !js["tileArts"].is_array()) {
      return Status::Error(set.sourceName + ": no tileArts list");
    }
    for (const auto& jp : js["tileArts"]) {
      TilePicture p;
      if (!ReadPicture(jp, p, error)) return Status::Error(set.sourceName + ": " + error);
      set.arts.push_back(std::move(p));
    }
    // The count must be exact: the drawing job indexes arts up to kArtCount without checking, and
    // the gold and back slots sit right behind that many pictures.
    if (static_cast<int>(set.arts.size()) != kArtCount) {
      return Status::Error(set.sourceName + ": " + std::to_string(set.arts.size()) + " pictures, " +
                           std::to_string(kArtCount) + " expected");
    }
    sets.push_back(std::move(set));
  }
  // Starts from the style in force, not from the defaults, so a proportion the file leaves out
  // keeps its present value.
  TileBodyStyle body = body_;
  if (root.contains("tile") && root["tile"].is_object()) {
    const auto& t = root["tile"];
    body.cornerRadius = t.value("cornerRadius", body.cornerRadius);
    body.borderWidth = t.value("borderWidth", body.borderWidth);
    body.edgeDepth = t.value("edgeDepth", body.edgeDepth);
    body.pictureScale = t.value("pictureScale", body.pictureScale);
  }
  sets_ = std::move(sets);
  body_ = body;
  // Dropping a pending build blocks here until its worker has ended. Afterwards Built() is false
  // and sprites come out empty until the atlas is built again from the new sets.
  pending_.reset();
  surface_.reset();
  pixels_.reset();
  texture_.reset();
  return Status::Ok();
}

int TileAtlas::SetIndex(std::string_view sourceName) const {
  for (std::size_t i = 0; i < sets_.size(); ++i) {
    if (sets_[i].sourceName == sourceName) return static_cast<int>(i);
  }
  return 0;
}

const TileArtSet& TileAtlas::Set(std::string_view sourceName) const {
  return sets_[SetIndex(sourceName)];
}

// For example set 1, slot 3: cell 1 * 22 + 3 = 25, which is column 9 of row 1, so the rectangle
// starts at (1152, 128). A set may run over from one row into the next.
Rect TileAtlas::CellRect(int setIndex, int slot) const {
  int cell = setIndex * kSlotsPerSet + slot;
  return {static_cast<float>((cell % kColumns) * kCellSize),
          static_cast<float>((cell / kColumns) * kCellSize), kCellSize, kCellSize};
}

std::uint64_t TileAtlas::PaintFingerprint(const FontLibrary& fonts) const {
  Fingerprint f;
  f.Add(kPainterVersion).Add(static_cast<std::uint64_t>(kCellSize)).Add(static_cast<std::uint64_t>(kColumns));
  auto color = [&f](const Color& c) {
    f.Add((std::uint64_t{c.R8()} << 24) | (std::uint64_t{c.G8()} << 16) | (std::uint64_t{c.B8()} << 8) | c.A8());
  };
  // Proportions go in as whole millionths, 0.16 as 160000, so that differences below that do not
  // count as another style.
  for (float v : {body_.cornerRadius, body_.borderWidth, body_.edgeDepth, body_.pictureScale})
    f.Add(static_cast<std::uint64_t>(std::lround(v * 1e6)));
  for (const TileArtSet& set : sets_) {
    f.Add(set.sourceName);
    for (const Color& c : {set.faceColor, set.borderColor, set.backColor, set.backEdgeColor}) color(c);
    f.Add(set.gold.emoji);
    // Only the emoji text counts here; a picture's name is never painted, so renaming one keeps
    // the stored atlas usable.
    for (const TilePicture& p : set.arts) f.Add(p.emoji);
  }
  // The pictures come from the fonts: another font file (or a new version of it) paints them again.
  for (const std::string& file : {fonts.EmojiFontFile(), fonts.TextFontFile()}) {
    f.Add(file);
    // The error code overloads do not throw: a font file that cannot be examined counts as 0, and
    // the fingerprint changes once its size and time can be read.
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    f.Add(ec ? 0 : static_cast<std::uint64_t>(size));
    const auto time = std::filesystem::last_write_time(file, ec);
    f.Add(ec ? 0 : static_cast<std::uint64_t>(time.time_since_epoch().count()));
  }
  return f.Value();
}

// The atlas's pictures, drawn with faces of their own so that this may run on a worker thread.
struct DrawnAtlas {
  SurfacePtr atlas;
  int missing = 0;
};

namespace {

// Fits the glyph into the cell with 4 pixels of margin, keeping its proportions, and centres it. A
// 136 x 128 glyph is scaled by 120/136 to 120 x 113 and lands at (4, 7) in its cell. `missing`
// goes up when no font is open or the text cannot be rendered.
void DrawPicture(SDL_Surface* atlas, const TilePicture& p, const Rect& cell, TTF_Font* emoji, TTF_Font* fallback,
                 int& missing) {
  constexpr int kCellSize = TileAtlas::kCellSize;
  TTF_Font* font = emoji;
  const std::vector<char32_t> codepoints = DecodeUtf8(p.emoji);
  // Only the first code point decides the font, even when the emoji is a sequence of several.
  const char32_t first = codepoints.empty() ? 0 : codepoints[0];
  if (!font || !TTF_GlyphIsProvided32(font, first)) font = fallback;
  if (!font) {
    ++missing;
    return;
  }
  SDL_Surface* raw = TTF_RenderUTF8_Blended(font, p.emoji.c_str(), SDL_Color{255, 255, 255, 255});
  if (!raw) {
    ++missing;
    return;
  }
  // Brought to the same 32-bit format as `scaled`, which SDL's linear stretch needs of both its
  // surfaces.
  SurfacePtr glyph(SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0));
  SDL_FreeSurface(raw);
  if (!glyph) return;
  constexpr int kPad = 4;
  float s = std::min(static_cast<float>(kCellSize - 2 * kPad) / glyph->w,
                     static_cast<float>(kCellSize - 2 * kPad) / glyph->h);
  // At least one pixel each way: a 1000 x 2 glyph scales to a height of 0.24, which would round to
  // an empty surface.
  int w = std::max(1, static_cast<int>(std::lround(glyph->w * s)));
  int h = std::max(1, static_cast<int>(std::lround(glyph->h * s)));
  SurfacePtr scaled = MakeRgbaSurface(w, h);
  if (!scaled) return;
  // Each emoji is rendered once at the font's own size and scaled down with linear filtering.
  SDL_SoftStretchLinear(glyph.get(), nullptr, scaled.get(), nullptr);
  BlendOver(atlas, scaled.get(), static_cast<int>(cell.x) + (kCellSize - w) / 2,
            static_cast<int>(cell.y) + (kCellSize - h) / 2);
}

}  // namespace

// The renderer waits here beside the job because the texture is made later, on the thread that
// finishes the build; SDL renderers are not for use from a worker thread.
struct TileAtlas::Pending {
  Renderer* renderer = nullptr;
  std::future<DrawnAtlas> job;
};

// These are defined here because the unique_ptr member needs Pending complete. The job holds no
// pointer to the atlas, so an atlas can be moved while it is being drawn.
TileAtlas::~TileAtlas() = default;
TileAtlas::TileAtlas(TileAtlas&&) noexcept = default;
TileAtlas& TileAtlas::operator=(TileAtlas&&) noexcept = default;

// The job has already run when Begin returns, so FinishPending does not wait and its error reaches
// the caller. After BeginBuild, an error of the finishing goes to the log instead.
Status TileAtlas::Build(FontLibrary& fonts, Renderer* renderer, const PictureFileCache* files) {
  if (Status s = Begin(fonts, renderer, files, false); !s) return s;
  return FinishPending();
}

Status TileAtlas::BeginBuild(FontLibrary& fonts, Renderer* renderer, const PictureFileCache* files) {
  return Begin(fonts, renderer, files, true);
}

Status TileAtlas::Begin(FontLibrary& fonts, Renderer* renderer, const PictureFileCache* files, bool aside) {
  // Waits for an earlier worker, if there is one. The present surface and texture stay until
  // Finish replaces them, so they survive a build that fails to allocate.
  pending_.reset();
  const int cells = static_cast<int>(sets_.size()) * kSlotsPerSet;
  // Rounded up: one set has 22 cells and needs (22 + 15) / 16 = 2 rows, an atlas of 2048 x 256.
  const int rows = (cells + kColumns - 1) / kColumns;
  const std::uint64_t fingerprint = files ? PaintFingerprint(fonts) : 0;
  // Everything the drawing needs is copied in: the atlas may change its sets while it runs.
  auto draw = [sets = sets_, body = body_, fonts = &fonts, files, fingerprint, rows]() -> DrawnAtlas {
    // The same numbering as CellRect, repeated because the job does not hold the atlas. If the two
    // differ, sprites cut out the wrong pictures.
    auto cellRect = [](int setIndex, int slot) {
      const int cell = setIndex * kSlotsPerSet + slot;
      return Rect{static_cast<float>((cell % kColumns) * kCellSize), static_cast<float>((cell / kColumns) * kCellSize),
                  kCellSize, kCellSize};
    };
    DrawnAtlas out;
    if (files) {
      out.atlas = files->Load(kFileName, fingerprint, kColumns * kCellSize, rows * kCellSize);
      if (out.atlas) return out;
    }
    out.atlas = MakeRgbaSurface(kColumns * kCellSize, rows * kCellSize);
    if (!out.atlas) return out;
    // Opened after the early returns above, so that the opening is matched by ClosePrivateFaces
    // below.
    const FontLibrary::PrivateFaces faces = fonts->OpenPrivateFaces(TextLanguage::English, 96);
    for (int si = 0; si < static_cast<int>(sets.size()); ++si) {
      const TileArtSet& set = sets[static_cast<std::size_t>(si)];
      for (int a = 0; a < kArtCount; ++a)
        DrawPicture(out.atlas.get(), set.arts[static_cast<std::size_t>(a)], cellRect(si, a), faces.emoji, faces.text,
                    out.missing);
      DrawPicture(out.atlas.get(), set.gold, cellRect(si, kGoldSlot), faces.emoji, faces.text, out.missing);
      // The back: the set's back colour with its edge colour as rim and a small emblem of four dots.
      RasterCanvas back(kCellSize, kCellSize);
      float k = kCellSize;
      // With k = 128 and a corner radius of 0.16, the rim is a 124-pixel square with radius 20.48,
      // and the inner one is 111.2 wide, starts at 8.4 and has radius 15.36.
      back.FillRoundedRect(2, 2, k - 4, k - 4, k * body.cornerRadius, set.backEdgeColor);
      back.FillRoundedRect(2 + k * 0.05f, 2 + k * 0.05f, k - 4 - k * 0.1f, k - 4 - k * 0.1f,
                           k * (body.cornerRadius - 0.04f), set.backColor);
      // The dots lie 15.36 pixels from the centre with radius 8.96. Neighbours are about 21.7
      // apart, so the half-clear dots do not overlap and darken.
      for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        back.FillCircle(k / 2 + dx * k * 0.12f, k / 2 + dy * k * 0.12f, k * 0.07f,
                        set.backEdgeColor.WithAlpha(0.55f));
      }
      SurfacePtr backSurface = back.ToSurface();
      Rect cell = cellRect(si, kBackSlot);
      if (backSurface)
        BlendOver(out.atlas.get(), backSurface.get(), static_cast<int>(cell.x), static_cast<int>(cell.y));
    }
    fonts->ClosePrivateFaces(faces);
    if (out.missing > 0) {
      LogWarn("{} tile pictures could not be drawn (no emoji or text font)", out.missing);
    } else if (files) {
      // Kept for the next start; an atlas with holes is not, so that it is drawn again once the font is there.
      if (Status kept = files->Store(kFileName, fingerprint, *out.atlas); !kept)
        LogWarn("tile atlas cache: {}", kept.error());
    }
    return out;
  };
  auto p = std::make_unique<Pending>();
  p->renderer = renderer;
  if (aside) {
    // The async policy matters: a deferred job would never report ready to the zero wait in
    // BuildReady, and would only run once something asked for its result.
    p->job = std::async(std::launch::async, std::move(draw));
  } else {
    // A promise already kept gives the immediate build the same future as the threaded one, so
    // FinishPending serves both.
    std::promise<DrawnAtlas> done;
    done.set_value(draw());
    p->job = done.get_future();
  }
  pending_ = std::move(p);
  return Status::Ok();
}

// Meant for polling, as it does not wait for the drawing. True means nothing is pending any more,
// which includes a build that failed and one that was never begun.
bool TileAtlas::BuildReady() {
  if (!pending_) return true;
  if (pending_->job.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
  if (Status s = FinishPending(); !s) LogWarn("tile atlas: {}", s.error());
  return true;
}

void TileAtlas::Complete() const {
  if (!pending_) return;
  if (Status s = FinishPending(); !s) LogWarn("tile atlas: {}", s.error());
}

Status TileAtlas::FinishPending() const {
  if (!pending_) return Status::Ok();
  // Taken out first: a use of the atlas while it finishes finds it finished, not pending.
  std::unique_ptr<Pending> p = std::move(pending_);
  DrawnAtlas drawn = p->job.get();
  if (!drawn.atlas) return Status::Error(std::string("could not allocate the tile atlas: ") + SDL_GetError());
  return Finish(std::move(drawn.atlas), p->renderer);
}

Status TileAtlas::Finish(SurfacePtr atlas, Renderer* renderer) const {
  surface_ = std::move(atlas);
  // The shared pointer owns only the address, not the surface. It serves as a sign of life: once
  // the atlas drops it, the weak pointer in `remake` no longer locks and null comes back instead
  // of freed pixels. The caller gets a duplicate because it owns what it receives.
  pixels_ = std::make_shared<SDL_Surface*>(surface_.get());
  auto remake = [pixels = std::weak_ptr<SDL_Surface*>(pixels_)]() -> SurfacePtr {
    std::shared_ptr<SDL_Surface*> held = pixels.lock();
    return held && *held ? SurfacePtr(SDL_DuplicateSurface(*held)) : nullptr;
  };
  texture_ = renderer ? renderer->CreateLastingTexture(surface_.get(), remake) : nullptr;
  if (renderer && !texture_) return Status::Error("could not make the tile atlas texture");
  return Status::Ok();
}

Sprite TileAtlas::Cell(int setIndex, int slot) const {
  Complete();
  // Without a renderer there is a surface but no texture, and sprites are empty.
  if (!texture_) return {};
  return {texture_, CellRect(setIndex, slot)};
}

Sprite TileAtlas::Picture(std::string_view set, int art) const {
  // Without this check, art 20 would be the gold slot and art 21 the back.
  if (art < 0 || art >= kArtCount) return {};
  return Cell(SetIndex(set), art);
}

Sprite TileAtlas::Gold(std::string_view set) const {
  return Cell(SetIndex(set), kGoldSlot);
}

Sprite TileAtlas::Back(std::string_view set) const {
  return Cell(SetIndex(set), kBackSlot);
}

void TileAtlas::DrawTile(Renderer& r, const Rect& rect, std::string_view setName, int art,
                         bool faceUp) const {
  // Has to come before surface_ and texture_ are read below, as finishing a build sets both.
  Complete();
  const TileArtSet& set = Set(setName);
  const int setIndex = SetIndex(setName);
  float size = std::min(rect.w, rect.h);
  float radius = size * body_.cornerRadius;
  float depth = size * body_.edgeDepth;
  float rim = size * body_.borderWidth;
  // In a 100 x 100 tile the depth is 8 and the rim 5: the body is 100 x 92, the face 90 x 82, and
  // the picture a 72-pixel square at (14, 10), centred on the face. Face down, the back's cell is
  // stretched over the whole body.
  Rect body{rect.x, rect.y, rect.w, rect.h - depth};
  Rect face{body.x + rim, body.y + rim, body.w - 2 * rim, body.h - 2 * rim};
  // Face down shows the back whatever `art` is. Face up, -1 gives gold, and a number past the last
  // picture gives a tile with an empty face.
  const int slot = !faceUp ? kBackSlot : art < 0 ? kGoldSlot : art < kArtCount ? art : -1;
  Sprite top = slot < 0 || !texture_ ? Sprite{} : Cell(setIndex, slot);
  Rect topRect = body;
  if (faceUp) {
    float p = size * body_.pictureScale;
    Vec2 c = face.Center();
    topRect = {c.x - p / 2, c.y - p / 2, p, p};
  }
  // The whole tile (shadow, raised edge, rim, face and picture) is one cached picture. Painted away from
  // `r`, the picture comes from the atlas's pixels (textures belong to one renderer); drawn straight on `r`
  // (no picture kept, a turned tile for instance) it is copied from the atlas texture.
  Rect shadow{rect.x + size * 0.03f, rect.y + depth * 0.8f, rect.w, rect.h};
  // Widened to take in the shadow, which sticks out to the right and below: 103 x 106.4 for a 100
  // x 100 tile.
  Rect bounds{rect.x, rect.y, shadow.Right() - rect.x, shadow.Bottom() - rect.y};
  // The key has to name whatever changes the painting, so a new input of the callback belongs in
  // it too. The tile's position is left out, so equal tiles in different places have equal keys.
  PaintKey key(kTileBodyTag);
  key.Add(rect.w).Add(rect.h).Add(faceUp).Add(top.Valid()).Add(setIndex).Add(slot).Add(set.faceColor);
  key.Add(set.borderColor).Add(set.backColor).Add(set.backEdgeColor).Add(body_.cornerRadius);
  key.Add(body_.borderWidth).Add(body_.edgeDepth).Add(body_.pictureScale);
  key.Add(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(surface_.get())));
  r.DrawCached(key, bounds, [&](Renderer& p) {
    p.FillRoundedRect(shadow, radius, Color{0, 0, 0, 0.18f});
    // As tall as the body but lower by `depth`, so once the body is painted over it only a strip
    // at the bottom shows as the raised edge.
    p.FillRoundedRect({rect.x, rect.y + depth, rect.w, rect.h - depth}, radius,
                      faceUp ? Shade(set.borderColor, 0.8f) : set.backEdgeColor);
    if (faceUp) {
      p.FillRoundedRect(body, radius, set.borderColor);
      // The face's corners follow the rim's, 16 - 5 = 11 in a 100-pixel tile; a rim wider than the
      // radius gives square corners, not a negative radius.
      p.FillRoundedRectGradient(face, std::max(radius - rim, 0.0f), set.faceColor,
                                Shade(set.faceColor, 0.93f));
    } else if (!top.Valid()) {
      p.FillRoundedRect(body, radius, set.backColor);
    }
    if (!top.Valid()) return;
    if (&p == &r) {
      p.DrawTexture(*top.texture, top.source, topRect);
      return;
    }
    // A view of the atlas's cell, without copying the atlas.
    const Rect cell = CellRect(setIndex, slot);
    // A valid `top` means Finish made the texture from surface_, so the surface is there. Slot 20
    // of set 0 starts 128 rows down and 512 * 4 = 2048 bytes in.
    auto* pixels = static_cast<std::uint8_t*>(surface_->pixels) + static_cast<int>(cell.y) * surface_->pitch +
                   static_cast<int>(cell.x) * 4;
    // It steps by the atlas's pitch to stay within its cell, and does not own the pixels: freeing
    // the view leaves the atlas intact.
    SurfacePtr view(SDL_CreateRGBSurfaceWithFormatFrom(pixels, kCellSize, kCellSize, 32, surface_->pitch,
                                                       SDL_PIXELFORMAT_RGBA32));
    TexturePtr picture = view ? p.CreateTexture(view.get()) : nullptr;
    if (picture) p.DrawTexture(*picture, {}, topRect);
  });
}

}  // namespace croptangle::engine
