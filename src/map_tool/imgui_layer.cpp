// The editor's Dear ImGui layer: context, CJK fonts, the SDL2 platform backend (window runs) and the
// SDL_Renderer backend, driven by the engine's frame.
#include "map_tool/imgui_layer.h"

#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include "engine/base/logging.h"
#include "engine/sdl_renderer.h"

namespace croptangle::map_tool {

ImGuiLayer::ImGuiLayer(engine::Engine& engine, std::function<void(const EditorFonts&)> buildFrame,
                       std::string glyphText)
    : engine::Node("ImGuiLayer"),
      engine_(engine),
      buildFrame_(std::move(buildFrame)),
      glyphText_(std::move(glyphText)) {
  SetRaycastTarget(true);
  IMGUI_CHECKVERSION();
  ImGuiContext* previous = ImGui::GetCurrentContext();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the layout is fixed; nothing to remember between runs
  io.LogFilename = nullptr;

  ImVector<ImWchar> ranges;
  ImFontGlyphRangesBuilder builder;
  builder.AddRanges(io.Fonts->GetGlyphRangesDefault());
  builder.AddText(glyphText_.c_str());
  builder.BuildRanges(&ranges);
  std::string file;
  int index = 0;
  if (FindCjkFont(&file, &index)) {
    ImFontConfig config;
    config.FontNo = index;
    config.OversampleH = 2;
    // The atlas copies the ranges: they need to outlive only the build below.
    fonts_.body = io.Fonts->AddFontFromFileTTF(file.c_str(), 17.0f, &config, ranges.Data);
    fonts_.title = io.Fonts->AddFontFromFileTTF(file.c_str(), 21.0f, &config, ranges.Data);
  }
  if (!fonts_.body || !fonts_.title) {
    engine::LogWarn("no CJK font for the editor; Korean texts will not show");
    io.Fonts->Clear();
    fonts_.body = fonts_.title = io.Fonts->AddFontDefault();
  } else {
    fonts_.file = file;
  }
  io.Fonts->Build();
  ImGui::SetCurrentContext(previous ? previous : context_);
}

ImGuiLayer::~ImGuiLayer() {
  ImGui::SetCurrentContext(context_);
  StopBackends();
  ImGui::DestroyContext(context_);
}

bool ImGuiLayer::FindCjkFont(std::string* file, int* index) {
  if (!FcInit()) return false;
  bool found = false;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Noto Sans CJK KR:style=Regular"));
  if (!pattern) return false;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* path = nullptr;
    FcChar8* family = nullptr;
    int faceIndex = 0;
    // fontconfig answers with its best substitute; only a CJK face has the Hangul glyphs.
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
        FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
        std::string_view(reinterpret_cast<const char*>(family)).find("CJK") != std::string_view::npos) {
      FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex);
      *file = reinterpret_cast<const char*>(path);
      *index = faceIndex;
      found = true;
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return found;
}

void ImGuiLayer::StartBackends(SDL_Renderer* renderer) {
  StopBackends();
  ImGui_ImplSDLRenderer_Init(renderer);
  rendererInUse_ = renderer;
  if (SDL_Window* window = engine_.GetBackend().Window()) {
    ImGui_ImplSDL2_InitForSDLRenderer(window);
    platformStarted_ = true;
    engine_.SetRawEventObserver([this](const SDL_Event& e) {
      ImGuiContext* previous = ImGui::GetCurrentContext();
      ImGui::SetCurrentContext(context_);
      ImGui_ImplSDL2_ProcessEvent(&e);
      ImGui::SetCurrentContext(previous);
      // The backend reads the pointer's state when a frame starts; while the window holds the mouse for a
      // drag, that state can lag behind (an X server without a window manager): the motion events carry
      // the position either way and win.
      if (e.type == SDL_MOUSEMOTION) {
        motion_ = engine::Vec2{static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
      }
    });
    // Number fields take typed digits.
    SDL_StartTextInput();
  }
}

void ImGuiLayer::StopBackends() {
  if (platformStarted_) {
    engine_.SetRawEventObserver(nullptr);
    ImGui_ImplSDL2_Shutdown();
    platformStarted_ = false;
  }
  if (rendererInUse_) {
    ImGui_ImplSDLRenderer_Shutdown();
    rendererInUse_ = nullptr;
  }
  frameReady_ = false;
}

void ImGuiLayer::QueuePointer(engine::Vec2 designPosition, bool down) {
  // Design units to output pixels: the view is scaled from the top-left corner of the output.
  const float ppu = engine_.PixelsPerUnit();
  lastPointer_ = {designPosition.x * ppu, designPosition.y * ppu};
  pointerQueue_.push_back({lastPointer_, down});
}

void ImGuiLayer::OnUpdate(double dt) {
  auto* sdl = dynamic_cast<engine::SdlRenderer*>(&engine_.GetRenderer());
  if (!sdl) return;
  ImGui::SetCurrentContext(context_);
  if (sdl->Raw() != rendererInUse_) StartBackends(sdl->Raw());
  ImGui_ImplSDLRenderer_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  if (platformStarted_) {
    ImGui_ImplSDL2_NewFrame();
    if (motion_) {
      io.MousePos = ImVec2(motion_->x, motion_->y);
      motion_.reset();
    }
  } else {
    int w = 0, h = 0;
    engine_.OutputSize(&w, &h);
    io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    if (!pointerQueue_.empty()) {
      const PointerState p = pointerQueue_.front();
      pointerQueue_.pop_front();
      io.MousePos = ImVec2(p.pixels.x, p.pixels.y);
      io.MouseDown[0] = p.down;
    }
  }
  io.DeltaTime = dt > 0 ? static_cast<float>(dt) : 1.0f / 60.0f;
  ImGui::NewFrame();
  if (buildFrame_) buildFrame_(fonts_);
  ImGui::Render();
  frameReady_ = true;
}

void ImGuiLayer::Draw(engine::Renderer& r) {
  auto* sdl = dynamic_cast<engine::SdlRenderer*>(&r);
  if (!sdl || !frameReady_ || sdl->Raw() != rendererInUse_) return;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context_);
  sdl->DrawExternal([](SDL_Renderer*) { ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData()); });
  ImGui::SetCurrentContext(previous);
}

}  // namespace croptangle::map_tool
