// The start-up reference: a bare SDL program that opens a window, draws one CJK text with SDL_ttf in a Noto
// CJK font found through fontconfig (as the game finds it) and presents; prints {"firstPresentMs":N}.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

// The file of the first Noto Sans CJK family fontconfig knows, the same families in the same order as the game.
std::string FindCjkFont() {
  if (!FcInit()) return {};
  for (const char* family : {"Noto Sans CJK KR", "Noto Sans CJK JP", "Noto Sans CJK SC"}) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    if (!pattern) continue;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) continue;
    FcChar8* file = nullptr;
    FcChar8* matched = nullptr;
    std::string found;
    if (FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch &&
        std::string(reinterpret_cast<const char*>(matched)) == family &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      found = reinterpret_cast<const char*>(file);
    }
    FcPatternDestroy(match);
    if (!found.empty()) return found;
  }
  return {};
}

}  // namespace

int main(int, char**) {
  const auto start = std::chrono::steady_clock::now();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 540, 960, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "window: %s\n", SDL_GetError());
    return 1;
  }
  const std::string fontFile = FindCjkFont();
  if (fontFile.empty() || TTF_Init() != 0) {
    std::fprintf(stderr, "no Noto Sans CJK font found through fontconfig\n");
    return 1;
  }
  TTF_Font* font = TTF_OpenFontIndex(fontFile.c_str(), 48, 1);
  if (!font) {
    std::fprintf(stderr, "TTF_OpenFont: %s\n", TTF_GetError());
    return 1;
  }
  SDL_Surface* text = TTF_RenderUTF8_Blended(font, "농장 퍼즐 タイル", SDL_Color{60, 40, 20, 255});
  SDL_Texture* texture = text ? SDL_CreateTextureFromSurface(renderer, text) : nullptr;
  SDL_SetRenderDrawColor(renderer, 250, 240, 220, 255);
  SDL_RenderClear(renderer);
  if (texture) {
    SDL_Rect where{(540 - text->w) / 2, (960 - text->h) / 2, text->w, text->h};
    SDL_RenderCopy(renderer, texture, nullptr, &where);
  }
  SDL_RenderPresent(renderer);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("{\"firstPresentMs\":%.1f}\n", ms);
  if (texture) SDL_DestroyTexture(texture);
  if (text) SDL_FreeSurface(text);
  TTF_CloseFont(font);
  TTF_Quit();
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return texture ? 0 : 1;
}
