#include "platform/preview/preview_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/error_info.h"

namespace platform {
namespace {

// Lets go of SDL's video, of all SDL's state once nothing uses it, and of
// what SDL keeps for this thread: the graph's threads are not SDL's, whose
// own it frees when they end, and SDL 2.32's video start leaves its last
// error there.
void QuitVideo() {
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_WasInit(0) == 0) SDL_Quit();
  SDL_TLSCleanup();
}

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The window's size: the picture's, scaled down to fit the usable screen.
void FitToScreen(const DibFormat& format, int* width, int* height) {
  double scale = 1.0;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    // The 1.0 keeps small pictures from being enlarged. A 3840x2160 picture on a usable 1920x1200
    // gives min(1, 0.5, 0.56) = 0.5, so the window is 1920x1080.
    scale =
        std::min({1.0, static_cast<double>(usable.w) / format.width, static_cast<double>(usable.h) / format.height});
  }
  *width = std::max(1, static_cast<int>(format.width * scale));
  *height = std::max(1, static_cast<int>(format.height * scale));
}

}  // namespace

HRESULT CheckDisplay() {
  const bool chosen = IsSet("SDL_VIDEODRIVER");
  if (!chosen && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY"))
    return host::FailWithDescription(VFW_E_CANNOT_RENDER, "no display to show the preview on (DISPLAY is not set)");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return host::FailWithDescription(VFW_E_CANNOT_RENDER,
                                     std::string("no display to show the preview on: ") + SDL_GetError());
  const char* driver = SDL_GetCurrentVideoDriver();
  // Must be worked out before QuitVideo, after which SDL has no current driver to name. A driver
  // chosen through the environment is accepted even when it shows nothing.
  const bool offScreen =
      driver == nullptr || (!chosen && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0));
  QuitVideo();
  if (offScreen) return host::FailWithDescription(VFW_E_CANNOT_RENDER, "no display to show the preview on");
  return S_OK;
}

HRESULT OpenPreviewWindow(std::shared_ptr<Renderer>* renderer) {
  const HRESULT hr = CheckDisplay();
  if (FAILED(hr)) return hr;
  *renderer = std::make_shared<PreviewWindow>();
  return S_OK;
}

PreviewWindow::~PreviewWindow() { Close(); }

HRESULT PreviewWindow::Connect(const DibFormat& format, double) {
  if (connected_) return VFW_E_ALREADY_CONNECTED;
  if (!IsSupportedDib(format)) return VFW_E_TYPE_NOT_ACCEPTED;
  format_ = format;
  connected_ = true;
  return S_OK;
}

HRESULT PreviewWindow::Begin() {
  if (!connected_) return VFW_E_NOT_CONNECTED;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return VFW_E_CANNOT_RENDER;
  videoStarted_ = true;
  int width;
  int height;
  FitToScreen(format_, &width, &height);
  window_ = SDL_CreateWindow("Kadro", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
  if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  // DIB bytes are B, G, R (and X): packed 32-bit XRGB on this little-endian host.
  const Uint32 layout = format_.bitCount == 32 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_BGR24;
  if (renderer_ != nullptr)
    texture_ = SDL_CreateTexture(renderer_, layout, SDL_TEXTUREACCESS_STREAMING, format_.width, format_.height);
  if (texture_ == nullptr) {
    Close();
    return VFW_E_CANNOT_RENDER;
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
  // The frames' times count from when the window is up: making it may take
  // longer than a frame (a tenth of a second under wine).
  start_ = Clock::now();
  return S_OK;
}

bool PreviewWindow::WaitUntil(REFERENCE_TIME time) {
  // Reference times count 100 ns units: 333333 / 10 is 33333 microseconds.
  const Clock::time_point due = start_ + std::chrono::microseconds(time / 10);
  for (;;) {
    SDL_Event event;
    // The cast drops fractions, so a frame is due once less than a millisecond is left. Longer
    // waits are cut into slices of at most 50 ms.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
    // Events are looked at even when a frame is late.
    const bool got = left > 0 ? SDL_WaitEventTimeout(&event, static_cast<int>(std::min<int64_t>(left, 50))) == 1
                              : SDL_PollEvent(&event) == 1;
    // Going round again after each event empties the queue before a due frame is let through.
    if (got) {
      if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) ||
          (event.type == SDL_KEYDOWN && (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_q))) {
        stopped_ = true;
        return false;
      }
      continue;
    }
    if (left <= 0) return true;
  }
}

HRESULT PreviewWindow::Deliver(const uint8_t* frame, REFERENCE_TIME time) {
  if (texture_ == nullptr) return VFW_E_WRONG_STATE;
  // S_FALSE still passes as success in SUCCEEDED, so a caller must look for it to notice that the
  // viewer stopped. The frame is not drawn.
  if (!WaitUntil(time)) return S_FALSE;
  SDL_UpdateTexture(texture_, nullptr, frame, static_cast<int>(format_.Stride()));
  SDL_RenderClear(renderer_);
  // DIB rows come bottom-up.
  SDL_RenderCopyEx(renderer_, texture_, nullptr, nullptr, 0, nullptr, SDL_FLIP_VERTICAL);
  SDL_RenderPresent(renderer_);
  return S_OK;
}

HRESULT PreviewWindow::End(REFERENCE_TIME end) {
  // The last frame stays up for its time.
  if (!stopped_) WaitUntil(end);
  Close();
  return S_OK;
}

void PreviewWindow::Abort() { Close(); }

// Destroys in the reverse order of creation and resets each member, so a second call, such as the
// destructor's after End, does nothing.
void PreviewWindow::Close() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (videoStarted_) QuitVideo();
  videoStarted_ = false;
}

}  // namespace platform
