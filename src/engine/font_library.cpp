// FontLibrary: fontconfig lookups and a cache of opened SDL_ttf faces.
#include "engine/font_library.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <initializer_list>
#include <utility>

#include "engine/base/logging.h"

namespace croptangle::engine {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

TextLanguage TextLanguageFromCode(std::string_view code) {
  std::string c = Lower(code);
  if (c == "kr" || c == "ko" || c.starts_with("ko_") || c.starts_with("ko-")) return TextLanguage::Korean;
  if (c == "ja" || c == "jp" || c.starts_with("ja_") || c.starts_with("ja-")) return TextLanguage::Japanese;
  return TextLanguage::English;
}

FontLibrary::FontLibrary() = default;

void FontLibrary::MappedFile::Unmap() {
  if (data) munmap(data, size);
  data = nullptr;
  size = 0;
  path.clear();
}

FontLibrary::~FontLibrary() {
  FinishOpening();
  for (auto& [key, face] : faces_) TTF_CloseFont(face);
  for (auto& [key, shared] : resizable_) TTF_CloseFont(shared.face);
  if (emoji_) TTF_CloseFont(emoji_);
  if (ttfStarted_) TTF_Quit();
  // Frees fontconfig's configuration loaded by the lookups; the next lookup loads it again.
  FcFini();
}

std::optional<std::string> FontLibrary::FindFontFile(std::string_view family) {
  if (!FcInit()) return std::nullopt;
  std::string name(family);
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
  if (!pattern) return std::nullopt;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return std::nullopt;
  std::optional<std::string> file;
  FcChar8* path = nullptr;
  FcChar8* matchedFamily = nullptr;
  // fontconfig always answers with some font; accept it only when its family is the one asked for.
  bool sameFamily = false;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &matchedFamily) == FcResultMatch; ++i) {
    if (Lower(reinterpret_cast<const char*>(matchedFamily)) == Lower(family)) sameFamily = true;
  }
  if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
    file = reinterpret_cast<const char*>(path);
  }
  FcPatternDestroy(match);
  return file;
}

Status FontLibrary::Load(std::string textFontFile, std::string emojiFontFile) {
  // Faces opening aside read the file's name and mapping.
  FinishOpening();
  if (!ttfStarted_) {
    if (TTF_Init() != 0) return Status::Error(std::string("could not start SDL_ttf: ") + TTF_GetError());
    ttfStarted_ = true;
  }
  if (textFontFile.empty()) {
    for (const char* family : {"Noto Sans CJK KR", "Noto Sans CJK JP", "Noto Sans CJK SC"}) {
      if (auto f = FindFontFile(family)) {
        textFontFile = *f;
        break;
      }
    }
  }
  if (textFontFile.empty()) {
    return Status::Error("no Noto Sans CJK font found through fontconfig (Debian package fonts-noto-cjk)");
  }
  if (emojiFontFile.empty()) {
    if (auto f = FindFontFile("Noto Color Emoji")) emojiFontFile = *f;
  }
  // Read-only and shared: the pages come from the page cache, and only those the faces touch are loaded.
  // A mapping that open faces still read from stays (a second Load of another file opens from the file).
  if (!textMapping_.data) {
    if (int fd = open(textFontFile.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
      struct stat st {};
      if (fstat(fd, &st) == 0 && st.st_size > 0) {
        void* data = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
        if (data != MAP_FAILED) {
          textMapping_.data = data;
          textMapping_.size = static_cast<std::size_t>(st.st_size);
          textMapping_.path = textFontFile;
        }
      }
      close(fd);
    }
  }
  const std::string previous = std::exchange(textFile_, textFontFile);
  TTF_Font* probe = OpenTextFace(16, 0);
  if (!probe) {
    const std::string why = TTF_GetError();
    textFile_ = previous;
    // No face reads from a mapping of a file that does not open as a font.
    if (textMapping_.path == textFontFile && faces_.empty() && resizable_.empty()) {
      textMapping_.Unmap();
    }
    return Status::Error("could not open the text font " + textFontFile + ": " + why);
  }
  {
    std::lock_guard lock(faceMutex_);
    TTF_CloseFont(probe);
  }
  if (!emojiFontFile.empty()) {
    {
      std::lock_guard lock(faceMutex_);
      emoji_ = TTF_OpenFont(emojiFontFile.c_str(), kEmojiPixelSize);
    }
    if (!emoji_) {
      LogWarn("could not open the emoji font {}: {}", emojiFontFile, TTF_GetError());
    } else {
      emojiFile_ = std::move(emojiFontFile);
    }
  } else {
    LogWarn(
        "no Noto Color Emoji font found (Debian package fonts-noto-color-emoji): pictures use the text font");
  }
  return Status::Ok();
}

TTF_Font* FontLibrary::Face(TextLanguage language, int pixelSize, FontStyle style) {
  if (textFile_.empty()) return nullptr;
  pixelSize = std::clamp(pixelSize, 4, 512);
  // The collection's faces: 0 Japanese, 1 Korean; Latin text reads well from the Japanese face.
  int index = language == TextLanguage::Korean ? 1 : 0;
  auto key = std::make_tuple(index, pixelSize, style);
  if (auto it = faces_.find(key); it != faces_.end()) return it->second;
  // Opening a face costs several times what a text costs to draw (the collection's tables, the shaper's
  // set-up), so a size asked for once or twice (a screen's many labels, each drawn once) is drawn by the
  // style's one resizable face; a size asked for again and again (a counter) gets a face of its own, opened
  // aside while the shared face goes on drawing it.
  if (auto it = opening_.find(key); it != opening_.end()) {
    if (it->second.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      TTF_Font* face = it->second.get();
      opening_.erase(it);
      if (face) {
        faces_.emplace(key, face);
        return face;
      }
      // It could not be opened aside; the next ask tries again here.
      asked_[key] = kOwnFaceAfter - 1;
    }
  } else if (++asked_[key] >= kOwnFaceAfter) {
    opening_.emplace(key, std::async(std::launch::async,
                                     [this, pixelSize, index, style] { return OpenStyledFace(pixelSize, index, style); }));
  }
  // Two shared faces per language face, one plain and one outlined, since a text draws through both.
  const auto sharedKey = std::make_tuple(index, style.outline > 0);
  if (auto it = resizable_.find(sharedKey); it != resizable_.end()) {
    SharedFace& shared = it->second;
    const int wanted = style.bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL;
    if (TTF_GetFontStyle(shared.face) != wanted) TTF_SetFontStyle(shared.face, wanted);
    if (TTF_GetFontOutline(shared.face) != style.outline) TTF_SetFontOutline(shared.face, style.outline);
    // Setting a size empties the face's glyph cache: texts of one size in a row keep it.
    if (shared.pixelSize == pixelSize) return shared.face;
    if (TTF_SetFontSize(shared.face, pixelSize) == 0) {
      shared.pixelSize = pixelSize;
      return shared.face;
    }
    shared.pixelSize = 0;
  } else if (TTF_Font* face = OpenStyledFace(pixelSize, index, style)) {
    resizable_.emplace(sharedKey, SharedFace{face, pixelSize});
    return face;
  }
  // No shared face: this size waits for a face of its own.
  FinishOpening();
  if (auto it = faces_.find(key); it != faces_.end()) return it->second;
  TTF_Font* face = OpenStyledFace(pixelSize, index, style);
  if (face) faces_.emplace(key, face);
  return face;
}

void FontLibrary::FinishOpening() {
  for (auto& [key, opening] : opening_) {
    if (TTF_Font* face = opening.get()) faces_.emplace(key, face);
  }
  opening_.clear();
}

bool FontLibrary::PrepareSharedFace() {
  if (textFile_.empty()) return false;
  for (int index : {0, 1}) {
    for (bool outlined : {false, true}) {
      const auto shared = std::make_tuple(index, outlined);
      if (resizable_.contains(shared)) continue;
      if (TTF_Font* face = OpenStyledFace(32, index, {false, outlined ? 1 : 0}))
        resizable_.emplace(shared, SharedFace{face, 32});
      return true;
    }
  }
  return false;
}

TTF_Font* FontLibrary::OpenStyledFace(int pixelSize, int index, FontStyle style) {
  TTF_Font* face = OpenTextFace(pixelSize, index);
  if (!face) {
    LogWarn("could not open face {} of {}: {}", index, textFile_, TTF_GetError());
    return nullptr;
  }
  if (style.bold) TTF_SetFontStyle(face, TTF_STYLE_BOLD);
  if (style.outline > 0) TTF_SetFontOutline(face, style.outline);
  TTF_SetFontHinting(face, TTF_HINTING_LIGHT);
  return face;
}

TTF_Font* FontLibrary::OpenTextFace(int pixelSize, int index) {
  std::lock_guard lock(faceMutex_);
  if (textMapping_.data && textMapping_.path == textFile_) {
    // The memory stream is closed with the face; the mapping outlives every face.
    if (SDL_RWops* rw = SDL_RWFromConstMem(textMapping_.data, static_cast<int>(textMapping_.size)))
      return TTF_OpenFontIndexRW(rw, 1, pixelSize, index);
  }
  return TTF_OpenFontIndex(textFile_.c_str(), pixelSize, index);
}

TTF_Font* FontLibrary::Emoji() {
  return emoji_;
}

FontLibrary::PrivateFaces FontLibrary::OpenPrivateFaces(TextLanguage language, int pixelSize) {
  PrivateFaces faces;
  if (!emojiFile_.empty()) {
    std::lock_guard lock(faceMutex_);
    faces.emoji = TTF_OpenFont(emojiFile_.c_str(), kEmojiPixelSize);
  }
  // The same face Face() would draw `language` with, plain.
  if (!textFile_.empty()) faces.text = OpenStyledFace(std::clamp(pixelSize, 4, 512), language == TextLanguage::Korean ? 1 : 0, {});
  return faces;
}

void FontLibrary::ClosePrivateFaces(PrivateFaces faces) {
  std::lock_guard lock(faceMutex_);
  if (faces.emoji) TTF_CloseFont(faces.emoji);
  if (faces.text) TTF_CloseFont(faces.text);
}

}  // namespace croptangle::engine
