// Cross-promotion and the store review: the link policy, the picture cache's file names and what it keeps,
// hostile server answers ("../" names, other schemes, no picture), the button's choice and the links opened,
// and the rate button.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <fstream>
#include <map>
#include <sstream>

#include "engine/base/memory_preference_store.h"
#include "engine/base/url_policy.h"
#include "engine/engine.h"
#include "engine/url_opener.h"
#include "engine_base/temp_dir.h"
#include "player/player_fixture.h"
#include "shell/services/app_review_manager.h"
#include "shell/services/cross_promotion.h"
#include "support/headless_engine.h"

namespace croptangle::shell {
namespace {

namespace fs = std::filesystem;

// Answers GETs from a table of address -> (status, body); every request is recorded.
class TableHttpClient final : public engine::HttpClient {
 public:
  // Calls done before returning, so a test can check the outcome right after the call that caused
  // the request, with no completions to dispatch. The address is recorded before the lookup, so a
  // refused request shows in requested too. An address missing from answers gets an error text and
  // leaves ok and status at their defaults.
  void Send(engine::HttpRequest request, Completion done) override {
    requested.push_back(request.url);
    engine::HttpResponse r;
    if (auto it = answers.find(request.url); it != answers.end()) {
      r.ok = true;
      r.status = it->second.first;
      r.body = it->second.second;
    } else {
      r.error = "connection refused";
    }
    done(r);
  }
  void DispatchCompletions() override {}
  int PendingCount() const override { return 0; }
  std::map<std::string, std::pair<long, std::string>> answers;
  std::vector<std::string> requested;
};

// Makes a real PNG of one colour. IMG_SavePNG writes to a path, so the picture goes through a
// temporary file and is read back in binary mode, which keeps its bytes unchanged.
std::string PngBytes(int w, int h) {
  engine::SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
  SDL_FillRect(s.get(), nullptr, SDL_MapRGBA(s->format, 200, 80, 40, 255));
  engine::testing::TempDir dir;
  const auto file = dir / "p.png";
  IMG_SavePNG(s.get(), file.c_str());
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every file below `folder`, as paths relative to it, sorted.
std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) names.push_back(fs::relative(e.path(), folder).string());
  // Directory iteration has no defined order, so the names are sorted to be comparable with a
  // sorted list of expected names.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(UrlPolicyTest, OnlyTheWebMailAndStoreSchemesAreOpened) {
  struct Case {
    const char* url;
    bool open;
  };
  for (const auto& c : {Case{"https://store.example/app?id=1", true}, Case{"HTTP://example.org/", true},
                        Case{"market://details?id=com.example", true}, Case{"itms-apps://itunes.example/app", true},
                        Case{"mailto:help@example.org", true}, Case{"amzn://apps/android?p=x", true},
                        Case{"javascript:alert(1)", false}, Case{"file:///etc/passwd", false},
                        Case{"../x.png", false}, Case{"https:", false}, Case{"https://", false},
                        Case{"steam://run/1", false}, Case{"https://a.example/\nX", false}, Case{"", false}}) {
    EXPECT_EQ(engine::IsOpenableUrl(c.url), c.open) << c.url;
  }
}

// The members depend on their order: folder is built from dir, so dir comes first. png is made
// when the fixture is constructed, before SetUp runs.
class PictureCacheTest : public ::testing::Test {
 protected:
  // Zero asks for no subsystem: surfaces in memory need neither video nor a window.
  void SetUp() override { ASSERT_EQ(SDL_Init(0), 0); }
  engine::testing::TempDir dir;
  fs::path folder = dir / "data" / "CrossPromotion";
  TableHttpClient http;
  const std::string png = PngBytes(8, 4);
};

// The two addresses end in the same x.png, so names taken from the last part of the path would
// collide and leave one file instead of two.
TEST_F(PictureCacheTest, NamesFilesByTheHashOfTheWholeAddressInsideItsFolder) {
  PromotionPictureCache cache(folder, http);
  const std::string hostile = "http://127.0.0.1:9/pics/../../../x.png";
  const std::string sameTail = "http://127.0.0.2:9/x.png";
  http.answers[hostile] = {200, png};
  http.answers[sameTail] = {200, png};
  int decoded = 0;
  // Adds 1 only for a picture that decoded and is 8 wide, the width given to PngBytes. A null
  // picture adds 0 and is not dereferenced, as && stops first.
  cache.Fetch(hostile, [&](engine::SurfacePtr p) { decoded += p && p->w == 8; });
  cache.Fetch(sameTail, [&](engine::SurfacePtr p) { decoded += p && p->w == 8; });
  EXPECT_EQ(decoded, 2);
  std::vector<std::string> expected = {"data/CrossPromotion/" + PromotionPictureCache::FileNameFor(hostile),
                                       "data/CrossPromotion/" + PromotionPictureCache::FileNameFor(sameTail)};
  std::sort(expected.begin(), expected.end());
  // Lists from the temporary root, two levels above the cache folder, so a file that ended up in
  // data or in the root itself would appear as an extra name.
  EXPECT_EQ(FilesIn(dir.path()), expected);
  EXPECT_NE(PromotionPictureCache::FileNameFor(hostile), PromotionPictureCache::FileNameFor(sameTail));
  EXPECT_EQ(PromotionPictureCache::FileNameFor(hostile).size(), 64u + 4u);
  // Read from the cache the second time.
  http.requested.clear();
  cache.Fetch(hostile, [&](engine::SurfacePtr p) { decoded += p != nullptr; });
  EXPECT_EQ(decoded, 3);
  EXPECT_TRUE(http.requested.empty());
}

// Three addresses are requested and each fails for its own reason: a body that is no image, a body
// one byte over the limit, and a 404 that carries a valid PNG. The other three must report null
// without a request.
TEST_F(PictureCacheTest, KeepsNothingThatIsNotAPictureFromTheWeb) {
  PromotionPictureCache cache(folder, http);
  http.answers["http://127.0.0.1:9/text.png"] = {200, "<html>not a picture</html>"};
  http.answers["http://127.0.0.1:9/big.png"] = {200, std::string(PromotionPictureCache::kMaxPictureBytes + 1, 'x')};
  http.answers["http://127.0.0.1:9/gone.png"] = {404, png};
  int nulls = 0;
  for (const char* url : {"http://127.0.0.1:9/text.png", "http://127.0.0.1:9/big.png", "http://127.0.0.1:9/gone.png",
                          "file:///etc/hostname", "ftp://127.0.0.1/x.png", ""}) {
    cache.Fetch(url, [&](engine::SurfacePtr p) { nulls += p == nullptr; });
  }
  EXPECT_EQ(nulls, 6);
  // The folder has to exist even though nothing was kept: the directory iterator throws on a
  // missing path, and the broken file below is written straight into it.
  EXPECT_TRUE(FilesIn(folder).empty());
  EXPECT_EQ(http.requested.size(), 3u);  // the file and ftp addresses were never requested

  // A kept file that no longer decodes is deleted and fetched again.
  const std::string url = "http://127.0.0.1:9/ok.png";
  { std::ofstream(folder / PromotionPictureCache::FileNameFor(url)) << "broken"; }
  http.answers[url] = {200, png};
  bool got = false;
  cache.Fetch(url, [&](engine::SurfacePtr p) { got = p != nullptr; });
  EXPECT_TRUE(got);
  // Shows that the picture came from a new download and not from the broken file.
  EXPECT_EQ(http.requested.back(), url);
}

// The manager holds pointers to the cache and the opener, and its entries hold textures made by
// the engine's renderer. It is declared last so that it is destroyed first, while all of these
// still exist.
class CrossPromotionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The member is also called engine, but a name before :: is looked up only among namespaces
    // and types, so engine::testing still means the namespace.
    engine = engine::testing::StartHeadlessEngine();
    ASSERT_TRUE(engine);
    cache = std::make_unique<PromotionPictureCache>(dir / "CrossPromotion", http);
    CrossPromotionManager::Services s;
    // Reads targets when asked, not now, so a test can fill them after SetUp, as long as it does
    // so before LoadCrossPromotion.
    s.requestTargets = [this](auto answer) { answer(targets); };
    s.cache = cache.get();
    s.makeTexture = [this](SDL_Surface* surface) { return engine->GetRenderer().CreateTexture(surface); };
    s.opener = &opener;
    // Replaces the random choice with a fixed one. The remainder keeps the index in range but
    // needs n above zero, so an empty choice must be answered without calling pick.
    s.pick = [this](std::size_t n) { return pickIndex % n; };
    manager = std::make_unique<CrossPromotionManager>(s);
  }

  engine::testing::TempDir dir;
  std::unique_ptr<engine::Engine> engine;
  TableHttpClient http;
  std::unique_ptr<PromotionPictureCache> cache;
  engine::UrlOpener opener{true};
  std::vector<CrossPromotionTarget> targets;
  std::size_t pickIndex = 0;
  std::unique_ptr<CrossPromotionManager> manager;
};

TEST_F(CrossPromotionTest, EntriesCarryTheTrackedLinkAndOnlyTheirFetchedPictures) {
  const std::string png = PngBytes(16, 16);
  http.answers["http://127.0.0.1:9/a-icon.png"] = {200, png};
  http.answers["http://127.0.0.1:9/b-icon.png"] = {200, png};
  // The first target has no banner address and the second has one that http cannot answer, so both
  // end without a banner, one with no download and one after a failed download.
  targets = {{"https://store.example/a?x=1", "", "http://127.0.0.1:9/a-icon.png", ""},
             {"https://store.example/b?x=2", "http://127.0.0.1:9/missing.png", "http://127.0.0.1:9/b-icon.png", ""}};
  int changes = 0;
  manager->onChanged = [&] { ++changes; };
  manager->LoadCrossPromotion();
  ASSERT_EQ(manager->Entries().size(), 2u);
  // The link already has a query (?x=1), so the tracking values are joined with &.
  EXPECT_EQ(manager->Entries()[0].url, "https://store.example/a?x=1&psid=SK-CRT&psn=SK-CRT");
  EXPECT_TRUE(manager->Entries()[1].textureIcon);
  EXPECT_FALSE(manager->Entries()[1].textureBanner);  // its download failed
  // 1 for the entries plus 2 for the icons; the missing banner adds no change.
  EXPECT_EQ(changes, 3);                               // the entries, then each picture
  EXPECT_EQ(manager->GetRandomCrossPromotionData(XPMSource::Banner), nullptr);
  pickIndex = 1;
  // Both entries have an icon, so the choice is 1 % 2 = 1, the second entry. The result points
  // into Entries() and is used before anything loads again.
  const auto* chosen = manager->GetRandomCrossPromotionData(XPMSource::Icon);
  ASSERT_EQ(chosen, &manager->Entries()[1]);

  // No popup picture: the click opens the link for the button's kind.
  manager->OnClickCrossPromotionButton(*chosen, XPMSource::Icon);
  ASSERT_EQ(opener.Opened().size(), 1u);
  EXPECT_EQ(opener.Opened()[0],
            "https://store.example/b?x=2&psid=SK-CRT&psn=SK-CRT&pssid=icon&pssn=icon&kw=icon");
}

// The picture decides whether the button shows, and the link is judged only on the click. Hence a
// target with a good icon and a javascript link gives a visible button that opens nothing.
TEST_F(CrossPromotionTest, AButtonHidesWithoutAPictureAndALinkOfAnotherSchemeOpensNothing) {
  CrossPromotionButton button("CrossPromotionIcon", *manager, XPMSource::Icon);
  // Nothing is loaded yet, so there is no entry to show and the hidden button must also block
  // input.
  button.Refresh();
  EXPECT_FALSE(button.IsShown());
  EXPECT_TRUE(button.InputBlocked());
  http.answers["http://127.0.0.1:9/i.png"] = {200, PngBytes(4, 4)};
  targets = {{"javascript:alert(1)", "", "http://127.0.0.1:9/i.png", ""}};
  manager->LoadCrossPromotion();
  button.Refresh();
  ASSERT_TRUE(button.IsShown());
  EXPECT_FALSE(button.InputBlocked());
  ASSERT_NE(button.Shown(), nullptr);
  manager->OnClickCrossPromotionButton(*button.Shown(), XPMSource::Icon);
  EXPECT_TRUE(opener.Opened().empty());
}

// Here manager comes from PlayerFixture and keeps the player's record; it is not the promotion
// manager of the tests above.
class ReviewTest : public player::testing::PlayerFixture {};

TEST_F(ReviewTest, TheRateButtonMarksTheRecordAndOpensTheConfiguredStorePage) {
  Launch();
  engine::UrlOpener opener(true);
  // The application id takes the place of {0} in the configured address, as the expected link
  // below shows.
  Review_Desktop review(opener, StorePageUrl("https://store.example/app/{0}", "com.example.croptangle"));
  AppReviewManager reviews(*manager, review);
  bool called = false;
  reviews.OnClickRate([&] { called = true; });
  EXPECT_TRUE(called);
  EXPECT_TRUE(manager->IsRated());
  ASSERT_EQ(opener.Opened().size(), 1u);
  EXPECT_EQ(opener.Opened()[0], "https://store.example/app/com.example.croptangle");

  // A store page of another scheme is refused; the in-app review falls back to the page.
  Review_Desktop hostile(opener, "file:///etc/passwd");
  hostile.GoToReview_API({});
  // The opener is shared with the first review, so a refusal shows as a count still at 1, the link
  // from the rate click.
  EXPECT_EQ(opener.Opened().size(), 1u);
}

}  // namespace
}  // namespace croptangle::shell
