// The default renderer of this host: a window titled "Kadro" that shows a
// group's frames at their times from the start of the stream, in real time,
// over SDL2. Closing the window, Esc or q end the playback early.
#pragma once

#include <chrono>
#include <memory>

#include "platform/graph/renderer.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace platform {

// S_OK when there is a display to play on. With no DISPLAY or
// WAYLAND_DISPLAY, and no SDL_VIDEODRIVER chosen by the user, SDL would
// play to an off-screen driver that nobody sees: VFW_E_CANNOT_RENDER, as when
// no renderer can take the stream.
HRESULT CheckDisplay();

// A new preview window, once CheckDisplay has found a display.
HRESULT OpenPreviewWindow(std::shared_ptr<Renderer>* renderer);

class PreviewWindow final : public Renderer {
 public:
  PreviewWindow() = default;
  PreviewWindow(const PreviewWindow&) = delete;
  PreviewWindow& operator=(const PreviewWindow&) = delete;
  ~PreviewWindow() override;

  HRESULT Connect(const DibFormat& format, double fps) override;
  HRESULT Begin() override;
  HRESULT Deliver(const uint8_t* frame, REFERENCE_TIME time) override;
  HRESULT End(REFERENCE_TIME end) override;
  void Abort() override;

 private:
  using Clock = std::chrono::steady_clock;

  // Handles the window's events until `time` after the start; false once
  // the viewer has ended the playback.
  bool WaitUntil(REFERENCE_TIME time);
  void Close();

  bool connected_ = false;
  DibFormat format_;
  bool videoStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  Clock::time_point start_;
  bool stopped_ = false;
};

}  // namespace platform
