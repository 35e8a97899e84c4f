// Fonts found through fontconfig (never by a fixed path): Noto Sans CJK for text, one face per language
// (index 0 Japanese, 1 Korean; Latin from the same collection), and Noto Color Emoji for pictures.
#pragma once

#include <cstddef>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "engine/base/status.h"

typedef struct _TTF_Font TTF_Font;

namespace croptangle::engine {

enum class TextLanguage { English, Korean, Japanese };

// The text language for a language code ("kr", "ko", "en", "ja", "jp"); English for anything else.
TextLanguage TextLanguageFromCode(std::string_view code);

struct FontStyle {
  bool bold = false;
  int outline = 0;  // outline thickness in pixels (0: none)
  auto operator<=>(const FontStyle&) const = default;
};

class FontLibrary {
 public:
  // The colour emoji font has a single bitmap strike of this many pixels per em.
  static constexpr int kEmojiPixelSize = 109;

  FontLibrary();
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // Starts SDL_ttf and finds the font files. `textFontFile` / `emojiFontFile`, when not empty, are used in
  // place of the fontconfig match (a setting, not a built-in path). Fails when no text font can be found;
  // a missing emoji font only means pictures fall back to the text font.
  Status Load(std::string textFontFile = {}, std::string emojiFontFile = {});
  bool Loaded() const { return !textFile_.empty(); }

  // The face for `language` at `pixelSize`; null when not loaded. The face is good for drawing until the
  // next call: a size asked for only now and then shares the style's resizable face, set to that size.
  // A size asked for often gets a face of its own, opened on a worker thread (opening one costs a
  // millisecond or two of the frame); until it is open the shared face draws that size too.
  TTF_Font* Face(TextLanguage language, int pixelSize, FontStyle style = {});
  // Waits for the faces of their own still opening, so that the next Face() call hands out each of them.
  void FinishOpening();
  // Opens one of the shared faces ahead of its first text (false once all are open), so that a screen's
  // first labels do not wait for them; a caller spreads the calls over idle frames.
  bool PrepareSharedFace();
  // Asked for this many times, a size gets a face of its own.
  static constexpr int kOwnFaceAfter = 3;
  TTF_Font* Emoji();
  // Faces of their own for another thread (the tile atlas drawn aside): the emoji font at its size and the
  // text face for `language` at `pixelSize`, either null when missing. Opening and closing faces is
  // serialised with the library's own (FreeType's library object is shared by all faces); drawing with
  // them needs no lock. Closed with ClosePrivateFaces, before the library goes.
  struct PrivateFaces {
    TTF_Font* emoji = nullptr;
    TTF_Font* text = nullptr;
  };
  PrivateFaces OpenPrivateFaces(TextLanguage language, int pixelSize);
  void ClosePrivateFaces(PrivateFaces faces);

  const std::string& TextFontFile() const { return textFile_; }
  const std::string& EmojiFontFile() const { return emojiFile_; }

  // The file fontconfig matches for `family`, when the match really is that family.
  static std::optional<std::string> FindFontFile(std::string_view family);

 private:
  // The text font file mapped into memory once: a face per size and style opens from the mapping rather
  // than reading its tables from the file again (the CJK collection is about 20 MB).
  struct MappedFile {
    void* data = nullptr;
    std::size_t size = 0;
    std::string path;
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() { Unmap(); }
    void Unmap();
  };
  TTF_Font* OpenTextFace(int pixelSize, int index);
  TTF_Font* OpenStyledFace(int pixelSize, int index, FontStyle style);

  std::string textFile_;
  MappedFile textMapping_;
  std::string emojiFile_;
  std::map<std::tuple<int, int, FontStyle>, TTF_Font*> faces_;       // sizes with a face of their own
  std::map<std::tuple<int, int, FontStyle>, int> asked_;             // how often each size was asked for
  std::map<std::tuple<int, int, FontStyle>, std::future<TTF_Font*>> opening_;  // faces of their own on the way
  struct SharedFace {
    TTF_Font* face = nullptr;
    int pixelSize = 0;  // the size it is set to
  };
  std::map<std::tuple<int, bool>, SharedFace> resizable_;  // per language face, plain and outlined
  TTF_Font* emoji_ = nullptr;
  bool ttfStarted_ = false;
  // Held while a face opens or closes: private faces open on other threads.
  std::mutex faceMutex_;
};

}  // namespace croptangle::engine
