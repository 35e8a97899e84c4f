// Background recipes: parsing and painting, layer by layer, with anti-aliased coverage.
#include "engine/background_painter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <fstream>
#include <list>
#include <mutex>
#include <nlohmann/json.hpp>
#include <numbers>
#include <random>
#include <sstream>

#include "engine/picture_file_cache.h"
#include "engine/raster.h"
#include "engine/renderer.h"

namespace croptangle::engine {
namespace {

// Turns background recipes from JSON into pictures and puts them on screen. Parsing fills recipes
// whose positions and sizes are fractions of the screen, and one painting routine draws them back
// to front into a raster. Recipes with a fingerprint go through a mutex-guarded list of recent
// pictures, which tries the file cache before painting and can hand the work to a worker thread.
// The node asks that list again on each draw until the picture is there, showing a plain gradient
// meanwhile, then keeps a texture until the pixel size, recipe or graphics device changes.
constexpr float kPi = std::numbers::pi_v<float>;
using nlohmann::json;

// A missing key, a value that is not a string and a string that is no valid colour all end in the
// fallback, so a bad colour does not reject the file.
Color ColorOf(const json& j, const char* key, Color fallback) {
  if (!j.contains(key) || !j[key].is_string()) return fallback;
  return ParseHexColor(j[key].get<std::string>()).value_or(fallback);
}

float F(const json& j, const char* key, float fallback) {
  return j.contains(key) && j[key].is_number() ? j[key].get<float>() : fallback;
}

// Needs the stops in ascending order of at, which the parser's sort provides. Above the first stop
// and below the last the end colours continue flat. With stops at 0 and 0.62, y = 0.31 gives t =
// 0.5, an even mix. The 1e-6 floor keeps the division sound for stops that nearly coincide.
Color SkyAt(const BackgroundRecipe& r, float y) {
  if (r.sky.empty()) return Color::Rgb(135, 206, 250);
  if (y <= r.sky.front().at) return r.sky.front().color;
  for (std::size_t i = 1; i < r.sky.size(); ++i) {
    if (y <= r.sky[i].at) {
      float t = (y - r.sky[i - 1].at) / std::max(r.sky[i].at - r.sky[i - 1].at, 1e-6f);
      return Mix(r.sky[i - 1].color, r.sky[i].color, t);
    }
  }
  return r.sky.back().color;
}

}  // namespace

// The fingerprint stays 0 here, so BackgroundImage paints this recipe for its own node, and it is
// neither shared nor kept on disk.
BackgroundRecipe BackgroundRecipe::Fallback() {
  BackgroundRecipe r;
  r.sourceName = "meadow";
  r.sky = {{0, Color::Rgb(0x6E, 0xC6, 0xFF)}, {0.62f, Color::Rgb(0xF1, 0xFB, 0xFF)}};
  r.celestial = Celestial{};
  r.celestial->rays = 12;
  r.clouds = {{0.2f, 0.14f, 0.3f, Color{1, 1, 1, 0.9f}}, {0.62f, 0.26f, 0.22f, Color{1, 1, 1, 0.8f}}};
  // Hills are listed far to near, because the painter draws them in list order and each one covers
  // what lies below its edge. The tree's first value, 0, ties it to the far hill.
  r.hills = {{0.58f, 0.03f, 1.3f, 0.1f, Color::Rgb(0xA8, 0xDA, 0x8A)},
             {0.66f, 0.025f, 0.9f, 0.6f, Color::Rgb(0x7C, 0xC5, 0x5E)}};
  r.trees = {{0, 0.14f, 0.045f, Color::Rgb(0x7A, 0x52, 0x30), Color::Rgb(0x4E, 0x9A, 0x3A), std::nullopt}};
  r.fields = Fields{0.76f, 1, {Color::Rgb(0x9C, 0xCC, 0x65), Color::Rgb(0x8B, 0xC3, 0x4A)}, 12, 0.5f, 0.45f};
  return r;
}

Status ParseBackgroundRecipes(std::string_view text, std::vector<BackgroundRecipe>* out) {
  // The last argument turns exceptions off, so malformed text comes back as a discarded value that
  // the next check catches.
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object() || !root.contains("backgrounds") ||
      !root["backgrounds"].is_array()) {
    return Status::Error("not a backgrounds file (an object with a backgrounds list)");
  }
  // Recipes collect in a local list and reach the caller only at the end, so an error halfway
  // leaves *out as it was.
  std::vector<BackgroundRecipe> recipes;
  for (const auto& b : root["backgrounds"]) {
    if (!b.is_object() || !b.contains("sourceName") || !b["sourceName"].is_string()) {
      return Status::Error("a background has no sourceName");
    }
    BackgroundRecipe r;
    r.sourceName = b["sourceName"].get<std::string>();
    if (b.contains("sky") && b["sky"].is_array()) {
      for (const auto& s : b["sky"]) r.sky.push_back({F(s, "at", 0), ColorOf(s, "color", Color::White())});
      // SkyAt takes the first stop at or below a row, so it depends on this order; the file may
      // list stops in any order.
      std::sort(r.sky.begin(), r.sky.end(), [](auto& a, auto& c) { return a.at < c.at; });
    }
    if (b.contains("stars") && b["stars"].is_object()) {
      const auto& s = b["stars"];
      BackgroundRecipe::Stars st;
      // The limit bounds the painting time, since each star is a separate circle, and turns a
      // negative count into none.
      st.count = std::clamp(s.value("count", 0), 0, 5000);
      st.color = ColorOf(s, "color", Color::White());
      st.minSize = F(s, "minSize", st.minSize);
      st.maxSize = F(s, "maxSize", st.maxSize);
      st.top = F(s, "top", st.top);
      st.bottom = F(s, "bottom", st.bottom);
      st.seed = s.value("seed", 1u);
      r.stars = st;
    }
    if (b.contains("celestial") && b["celestial"].is_object()) {
      const auto& c = b["celestial"];
      BackgroundRecipe::Celestial cl;
      cl.kind = c.value("kind", "sun");
      cl.x = F(c, "x", cl.x);
      cl.y = F(c, "y", cl.y);
      cl.radius = F(c, "radius", cl.radius);
      cl.color = ColorOf(c, "color", cl.color);
      cl.glowColor = ColorOf(c, "glowColor", cl.glowColor);
      cl.glowRadius = F(c, "glowRadius", cl.glowRadius);
      cl.rays = std::clamp(c.value("rays", 0), 0, 64);
      r.celestial = cl;
    }
    for (const auto& c : b.value("clouds", json::array())) {
      // Opacity comes from the separate alpha key, and is 1 when that key is absent.
      r.clouds.push_back({F(c, "x", 0.5f), F(c, "y", 0.2f), F(c, "width", 0.2f),
                          ColorOf(c, "color", Color::White()).WithAlpha(F(c, "alpha", 1))});
    }
    for (const auto& h : b.value("hills", json::array())) {
      r.hills.push_back({F(h, "horizon", 0.6f), F(h, "amplitude", 0.03f), F(h, "waves", 1), F(h, "phase", 0),
                         ColorOf(h, "color", Color::Rgb(120, 190, 90))});
    }
    for (const auto& t : b.value("trees", json::array())) {
      // The hill value is an index into the hills list, counted from 0. It is not checked here; a
      // tree whose index matches no hill is simply not drawn.
      BackgroundRecipe::Tree tree{t.value("hill", 0),
                                  F(t, "x", 0.5f),
                                  F(t, "size", 0.05f),
                                  ColorOf(t, "trunkColor", Color::Rgb(122, 82, 48)),
                                  ColorOf(t, "crownColor", Color::Rgb(78, 154, 58)),
                                  std::nullopt};
      if (t.contains("fruitColor") && t["fruitColor"].is_string())
        tree.fruit = ColorOf(t, "fruitColor", Color::White());
      r.trees.push_back(tree);
    }
    if (b.contains("fields") && b["fields"].is_object()) {
      const auto& f = b["fields"];
      BackgroundRecipe::Fields fl;
      fl.top = F(f, "top", fl.top);
      fl.bottom = F(f, "bottom", fl.bottom);
      // At least one stripe, because the painter divides the picture's width by this number.
      fl.stripes = std::clamp(f.value("stripes", 12), 1, 200);
      fl.vanishX = F(f, "vanishX", fl.vanishX);
      fl.vanishY = F(f, "vanishY", fl.vanishY);
      for (const auto& c : f.value("colors", json::array())) {
        if (c.is_string())
          fl.colors.push_back(ParseHexColor(c.get<std::string>()).value_or(Color::Rgb(140, 195, 74)));
      }
      // The painter picks a stripe's colour modulo the number of colours and skips a field without
      // any, so a field read from a file gets at least one.
      if (fl.colors.empty()) fl.colors.push_back(Color::Rgb(140, 195, 74));
      r.fields = fl;
    }
    // What the picture is painted from, for the kept pictures (with the painter's version, see
    // BackgroundPictures).
    r.fingerprint = Fingerprint().Add(b.dump()).Value() | 1;
    // Setting the lowest bit above keeps the hash off 0, which marks a recipe made in code: a hash
    // of 6 becomes 7. The hash is taken over the dumped object, whose keys the library sorts, so
    // reformatting the file or reordering keys keeps the fingerprint, while a changed value alters
    // what is hashed even if the parser does not read it.
    recipes.push_back(std::move(r));
  }
  *out = std::move(recipes);
  return Status::Ok();
}

Status LoadBackgroundRecipes(const std::filesystem::path& file, std::vector<BackgroundRecipe>* out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Status::Error("cannot read " + file.string());
  std::stringstream ss;
  ss << in.rdbuf();
  Status s = ParseBackgroundRecipes(ss.str(), out);
  // The parser knows nothing of files, so the path is put in front of its message here.
  return s ? s : Status::Error(file.string() + ": " + s.error());
}

// Horizontal positions and all radii scale with the width, vertical positions with the height, so
// circles stay round at any aspect ratio. Layers blend over one another, so their order is part of
// the picture. A change to the output also needs a higher kPainterVersion, or pictures kept on
// disk would go on showing the old look.
SurfacePtr PaintBackground(const BackgroundRecipe& r, int width, int height) {
  RasterCanvas canvas(width, height, Color::Black());
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  // 1. Sky.
  for (int y = 0; y < height; ++y) {
    // Half a pixel is added to sample the row at its centre: row 0 of 100 reads the sky at 0.005.
    Color c = SkyAt(r, (y + 0.5f) / H);
    for (int x = 0; x < width; ++x) canvas.Blend(x, y, c, 1);
  }
  // 2. Stars.
  if (r.stars) {
    // A fixed seed gives the same stars on every repaint. Each star takes four numbers in the
    // order x, y, size, alpha, so adding, dropping or swapping a draw moves all the stars after
    // it.
    std::mt19937 rng(r.stars->seed);
    std::uniform_real_distribution<float> u(0, 1);
    for (int i = 0; i < r.stars->count; ++i) {
      float x = u(rng) * W;
      float y = (r.stars->top + u(rng) * (r.stars->bottom - r.stars->top)) * H;
      float radius = (r.stars->minSize + u(rng) * (r.stars->maxSize - r.stars->minSize)) * W;
      float alpha = 0.5f + 0.5f * u(rng);
      // Radii below 0.6 pixels are raised to it so that stars do not vanish in small pictures:
      // 0.002 of a 200 pixel width is 0.4 and becomes 0.6.
      canvas.FillCircle(x, y, std::max(radius, 0.6f), r.stars->color.WithAlpha(r.stars->color.a * alpha));
    }
  }
  // 3. Sun or moon over its glow.
  if (r.celestial) {
    const auto& c = *r.celestial;
    // The glow reaches at least one pixel past the disc, which keeps the divisor glow - rad below
    // at 1 or more.
    float cx = c.x * W, cy = c.y * H, rad = c.radius * W, glow = std::max(c.glowRadius * W, rad + 1);
    canvas.Fill(static_cast<int>(cx - glow), static_cast<int>(cy - glow), static_cast<int>(cx + glow) + 1,
                static_cast<int>(cy + glow) + 1, c.glowColor, [&](float px, float py) {
                  float d = std::hypot(px - cx, py - cy);
                  if (d <= rad || d >= glow) return 0.0f;
                  // t falls from 1 at the disc's rim to 0 at the end of the glow, and squaring it
                  // makes the light fade fast at first and softly at the end. Halfway out the
                  // alpha is 0.55 * 0.25, about 0.14.
                  float t = 1 - (d - rad) / (glow - rad);
                  float a = 0.55f * t * t;
                  if (c.rays > 0) {
                    float angle = std::atan2(py - cy, px - cx);
                    // The cosine peaks once per ray in a full turn, so 12 rays give 12 beams. The
                    // factor runs from 0.3 between beams to 1 along them, so the glow never breaks
                    // up entirely.
                    a *= 0.65f + 0.35f * std::cos(angle * c.rays);
                  }
                  return a;
                });
    canvas.FillCircle(cx, cy, rad, c.color);
    if (c.kind == "moon") {
      Color crater = Mix(c.color, c.glowColor, 0.5f).WithAlpha(0.45f);
      canvas.FillCircle(cx - rad * 0.3f, cy - rad * 0.2f, rad * 0.22f, crater);
      canvas.FillCircle(cx + rad * 0.35f, cy + rad * 0.1f, rad * 0.15f, crater);
      canvas.FillCircle(cx - rad * 0.05f, cy + rad * 0.4f, rad * 0.12f, crater);
    }
  }
  // 4. Clouds: four discs and a flat bottom, one shape.
  for (const auto& cl : r.clouds) {
    float w = cl.width * W, cx = cl.x * W, cy = cl.y * H;
    struct Disc {
      float dx, dy, r;
    };
    // Offsets and radii are in cloud widths from the centre. The outer discs reach -0.3 - 0.2 =
    // -0.5 and 0.33 + 0.17 = 0.5, so the cloud is exactly as wide as the recipe says. Each disc
    // reaches lower than 0.12, where the flat bottom cuts it off.
    const Disc discs[4] = {
        {-0.3f, 0.0f, 0.2f}, {-0.08f, -0.1f, 0.26f}, {0.16f, -0.06f, 0.23f}, {0.33f, 0.03f, 0.17f}};
    float bottom = cy + 0.12f * w;
    canvas.Fill(static_cast<int>(cx - w), static_cast<int>(cy - w * 0.5f), static_cast<int>(cx + w) + 1,
                static_cast<int>(bottom) + 2, cl.color, [&](float px, float py) {
                  // Taking the largest coverage joins the discs into one shape that is blended
                  // once. Drawn one by one, translucent discs would show their overlaps as denser
                  // patches.
                  float cov = 0;
                  for (const Disc& d : discs) {
                    cov = std::max(
                        cov, EdgeCoverage(d.r * w - std::hypot(px - (cx + d.dx * w), py - (cy + d.dy * w))));
                  }
                  return std::min(cov, EdgeCoverage(bottom - py));
                });
  }
  // 5. Hills, far to near, each followed by its trees.
  for (std::size_t hi = 0; hi < r.hills.size(); ++hi) {
    const auto& h = r.hills[hi];
    // waves counts the full periods across the width and phase shifts them in whole turns. y grows
    // downwards, so the minus sign lifts the crests: horizon 0.58, amplitude 0.03, one wave and
    // phase 0 put the crest at a quarter of the width, at 0.55 of the height.
    auto edge = [&](float px) {
      return (h.horizon - h.amplitude * std::sin(2 * kPi * (h.waves * px / W + h.phase))) * H;
    };
    // The highest row a crest can reach, with one more for its soft edge. The absolute value
    // covers a negative amplitude, which swaps crests and troughs.
    int top = static_cast<int>((h.horizon - std::fabs(h.amplitude)) * H) - 1;
    canvas.Fill(0, top, width, height, h.color,
                [&](float px, float py) { return EdgeCoverage(py - edge(px)); });
    for (const auto& t : r.trees) {
      // Trees are drawn straight after their own hill, so that a nearer hill can cover their feet.
      if (t.hill != static_cast<int>(hi)) continue;
      // The foot sits 0.15 of the tree's size below the hill's edge, so the trunk does not float
      // where the ground slopes away under it.
      float s = t.size * W, tx = t.x * W, base = edge(tx) + s * 0.15f;
      canvas.FillRoundedRect(tx - 0.15f * s, base - 0.9f * s, 0.3f * s, 0.9f * s, 0.06f * s, t.trunk);
      // With s = 100 the trunk spans base - 90 to base and the crown's centre is at base - 145.
      // The crown's radius is s, so it reaches down to base - 45 and hides the trunk's top.
      float crownY = base - 0.9f * s - 0.55f * s;
      canvas.FillCircle(tx, crownY, s, t.crown);
      canvas.FillCircle(tx - 0.3f * s, crownY - 0.35f * s, 0.45f * s, Shade(t.crown, 1.12f).WithAlpha(0.6f));
      if (t.fruit) {
        const float spots[5][2] = {
            {-0.45f, -0.2f}, {0.4f, -0.35f}, {0.05f, 0.35f}, {-0.2f, -0.55f}, {0.5f, 0.25f}};
        for (auto& sp : spots) canvas.FillCircle(tx + sp[0] * s, crownY + sp[1] * s, 0.16f * s, *t.fruit);
      }
    }
  }
  // 6. Field stripes converging on the vanishing point (2 x 2 samples per pixel for smooth borders).
  if (r.fields && !r.fields->colors.empty()) {
    const auto& f = *r.fields;
    float vx = f.vanishX * W, vy = f.vanishY * H, yb = f.bottom * H, stripeW = W / f.stripes;
    int y0 = static_cast<int>(f.top * H), y1 = static_cast<int>(std::ceil(f.bottom * H));
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y) {
      for (int x = 0; x < width; ++x) {
        float rs = 0, gs = 0, bs = 0;
        for (int sy = 0; sy < 2; ++sy) {
          for (int sx = 0; sx < 2; ++sx) {
            float px = x + 0.25f + 0.5f * sx, py = y + 0.25f + 0.5f * sy;
            // Follows the line from the vanishing point through the sample down to the field's
            // bottom, where stripes have equal widths. With the vanishing point at (480, 270), the
            // bottom at 600 and stripes 80 wide, the sample (580, 435) lands at 480 + 100 * 330 /
            // 165 = 680, which is stripe 8. A sample level with the vanishing point has no such
            // crossing and keeps its own x.
            float xb = std::fabs(py - vy) < 1e-3f ? px : vx + (px - vx) * (yb - vy) / (py - vy);
            int stripe = static_cast<int>(std::floor(xb / stripeW));
            int n = static_cast<int>(f.colors.size());
            // Lines can land left of the picture and give negative stripes, and % keeps the sign
            // in C++. Adding n makes the index valid: with two colours, stripe -1 becomes (-1 + 2)
            // % 2 = 1, so the alternation runs on across the edge.
            const Color& c = f.colors[((stripe % n) + n) % n];
            rs += c.r;
            gs += c.g;
            bs += c.b;
          }
        }
        // Darken slightly towards the horizon for depth.
        float depth =
            0.9f + 0.1f * std::clamp((y - y0) / std::max(1.0f, static_cast<float>(y1 - y0)), 0.0f, 1.0f);
        // The four samples are averaged and written opaque, so alpha in the field's colours has no
        // effect. Only the top edge is softened, by its distance from the row's centre.
        canvas.Blend(x, y, Color{rs / 4 * depth, gs / 4 * depth, bs / 4 * depth, 1},
                     EdgeCoverage(y + 0.5f - f.top * H));
      }
    }
  }
  return canvas.ToSurface();
}

BackgroundPictures& BackgroundPictures::Shared() {
  static BackgroundPictures pictures;
  return pictures;
}

BackgroundPictures::~BackgroundPictures() {
  // A painting still running finishes before the process goes (its future waits for it).
  std::lock_guard lock(mutex_);
  // Jobs run the static LoadOrPaint, which does not take mutex_, so waiting for them with the lock
  // held cannot deadlock. A future that was never set or was already collected is invalid and must
  // not be waited on.
  for (auto& e : entries_) {
    if (e.job.valid()) e.job.wait();
  }
}

void BackgroundPictures::SetFileCache(std::shared_ptr<const PictureFileCache> cache) {
  // Jobs already started hold their own shared pointer to the previous cache, so replacing it does
  // not pull it from under them.
  std::lock_guard lock(mutex_);
  files_ = std::move(cache);
}

void BackgroundPictures::SetPaintAside(bool aside) {
  std::lock_guard lock(mutex_);
  aside_ = aside;
}

// The name carries no content hash, so an edited recipe keeps its file name; the key passed beside
// it tells the versions apart.
std::string BackgroundPictures::FileName(const BackgroundRecipe& recipe, int width, int height) {
  return "background-" + recipe.sourceName + "-" + std::to_string(width) + "x" + std::to_string(height);
}

// Static and given all it needs, because it also runs on worker threads, where reading files_
// would need the lock.
SurfacePtr BackgroundPictures::LoadOrPaint(const std::shared_ptr<const PictureFileCache>& files,
                                           const BackgroundRecipe& recipe, int width, int height) {
  const std::uint64_t key = Fingerprint().Add(recipe.fingerprint).Add(kPainterVersion).Value();
  const std::string name = FileName(recipe, width, height);
  if (files) {
    if (SurfacePtr kept = files->Load(name, key, width, height)) return kept;
  }
  SurfacePtr painted = PaintBackground(recipe, width, height);
  // A cache that cannot be written only costs the next start a painting.
  // Written aside: the disk is not the frame's business (a copy goes, the painting is used at once).
  if (painted && files) files->StoreAside(name, key, SurfacePtr(SDL_DuplicateSurface(painted.get())));
  return painted;
}

// The lock is held throughout, even while painting or waiting at once, so two callers cannot paint
// the same picture twice. The price is that others wait for that painting.
std::shared_ptr<SDL_Surface> BackgroundPictures::Get(const BackgroundRecipe& recipe, int width, int height) {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->fingerprint != recipe.fingerprint || it->width != width || it->height != height) continue;
    if (!it->picture && it->job.valid()) {
      // A zero timeout only asks whether the job is done, so a frame is not held up.
      if (aside_ && it->job.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return nullptr;
      // Collecting the result leaves the future invalid, which is also how the trimming below
      // recognises a finished entry. Without painting aside this call blocks until the job is
      // done.
      it->picture = std::shared_ptr<SDL_Surface>(it->job.get().release(), SurfaceDeleter{});
    }
    entries_.splice(entries_.begin(), entries_, it);  // most recently used first
    return entries_.front().picture;
  }
  Entry entry{recipe.fingerprint, width, height, nullptr, {}};
  const std::string name = FileName(recipe, width, height);
  // Must be built exactly as in LoadOrPaint, or pictures stored there would not be found here.
  const std::uint64_t key = Fingerprint().Add(recipe.fingerprint).Add(kPainterVersion).Value();
  // A kept picture loads at once (a few milliseconds); only painting goes aside.
  SurfacePtr kept = files_ ? files_->Load(name, key, width, height) : nullptr;
  if (kept) {
    entry.picture = std::shared_ptr<SDL_Surface>(kept.release(), SurfaceDeleter{});
  } else if (aside_) {
    // Everything is captured by value, because the caller's recipe may be gone before the worker
    // finishes.
    entry.job = std::async(std::launch::async, [files = files_, recipe, width, height] {
      return LoadOrPaint(files, recipe, width, height);
    });
  } else {
    entry.picture = std::shared_ptr<SDL_Surface>(LoadOrPaint(files_, recipe, width, height).release(), SurfaceDeleter{});
  }
  entries_.push_front(std::move(entry));
  // A few screen-sized pictures at most: the least recently used finished ones go first.
  for (auto it = entries_.end(); entries_.size() > kKeptPictures && it != std::next(entries_.begin());) {
    // Walks from the back and stops short of the front entry, which is about to be returned.
    // Entries with an uncollected job stay, since destroying a future from std::async blocks until
    // its task ends; the list can therefore exceed the limit for a while.
    --it;
    if (!it->job.valid()) it = entries_.erase(it);
  }
  return entries_.front().picture;
}

void BackgroundPictures::Prefetch(const BackgroundRecipe& recipe, int width, int height) {
  // Recipes made in code all have fingerprint 0, so their entries would be mistaken for one
  // another.
  if (recipe.fingerprint == 0 || width <= 0 || height <= 0) return;
  std::lock_guard lock(mutex_);
  for (const Entry& e : entries_) {
    if (e.fingerprint == recipe.fingerprint && e.width == width && e.height == height) return;
  }
  Entry entry{recipe.fingerprint, width, height, nullptr, {}};
  // The result stays in the future until Get asks for the same fingerprint and size; nothing is
  // collected here.
  entry.job = std::async(std::launch::async, [files = files_, recipe, width, height] {
    return LoadOrPaint(files, recipe, width, height);
  });
  entries_.push_front(std::move(entry));
}

BackgroundImage::BackgroundImage(BackgroundRecipe recipe) : Node("Background"), recipe_(std::move(recipe)) {}

void BackgroundImage::SetRecipe(BackgroundRecipe recipe) {
  // Without a texture the next Draw fetches or paints the new recipe; no painting happens here.
  recipe_ = std::move(recipe);
  texture_.reset();
  paintedW_ = paintedH_ = 0;
}

void BackgroundImage::DrawSky(Renderer& r) const {
  const Color top = recipe_.sky.empty() ? Color::Rgb(0x6E, 0xC6, 0xFF) : recipe_.sky.front().color;
  const Color bottom = recipe_.sky.empty() ? top : recipe_.sky.back().color;
  r.FillRoundedRectGradient(LocalRect(), 0, top, bottom);
}

void BackgroundImage::Draw(Renderer& r) {
  float ppu = r.PixelsPerUnit();
  // Rounded to whole pixels so the picture matches the screen one to one, and at least 1 so that a
  // node without extent still gives a valid size.
  int w = std::max(1, static_cast<int>(std::lround(Size().x * ppu)));
  int h = std::max(1, static_cast<int>(std::lround(Size().y * ppu)));
  if (!texture_ || w != paintedW_ || h != paintedH_ || paintedGeneration_ != r.DeviceGeneration()) {
    if (recipe_.fingerprint == 0) {
      // A recipe made in code has no fingerprint to share its picture by: painted for this node.
      SurfacePtr s = PaintBackground(recipe_, w, h);
      texture_ = s ? r.CreateVolatileTexture(s.get()) : nullptr;  // painted again after a reset
    } else if (std::shared_ptr<SDL_Surface> picture = BackgroundPictures::Shared().Get(recipe_, w, h)) {
      // Fades in when it comes later than the node's first frame (painted aside).
      if (waited_) arrived_ = std::chrono::steady_clock::now();
      texture_ = r.CreateVolatileTexture(picture.get());
    } else {
      // Being painted aside: the sky's gradient stands in meanwhile.
      waited_ = true;
      // Leaving before the painted size is recorded keeps the condition above true, so the next
      // Draw asks for the picture again.
      DrawSky(r);
      return;
    }
    paintedW_ = w;
    paintedH_ = h;
    paintedGeneration_ = r.DeviceGeneration();
  }
  // If the texture could not be made, nothing is drawn this time, and its absence makes the next
  // Draw try again.
  if (!texture_) return;
  float fade = 1;
  if (arrived_) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - *arrived_).count();
    // After 0.1 of the 0.25 seconds the picture is at 0.4. At 1 the start time is dropped, and
    // later frames take the plain path below.
    fade = static_cast<float>(std::min(1.0, seconds / kFadeInSeconds));
    if (fade >= 1) arrived_.reset();
  }
  if (fade < 1) {
    DrawSky(r);
    QuadOptions q;
    q.tint = Color::White().WithAlpha(fade);
    // The sky drawn first must show through the tinted picture. The plain path sets blending anew
    // on each draw, so this does not linger.
    texture_->SetBlending(true);
    r.DrawTexture(*texture_, {}, LocalRect(), q);
    return;
  }
  // The painting is opaque: unless the node is see-through it is copied without blending.
  texture_->SetBlending(r.GetTint().a < 1);
  r.DrawTexture(*texture_, {}, LocalRect());
}

}  // namespace croptangle::engine
