/*
 * Runs the preview window through its life on a real clock: open, Connect, Begin, Deliver for the
 * frames, then End. The tests check that frames wait for their times, that a key ends the wait,
 * and that a missing display is reported with a reason. SDL's video driver comes from the
 * environment, which ScopedEnvironment changes and puts back.
 */
#include "platform/preview/preview_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/error_info.h"
#include "host/interface_holder.h"

namespace platform {
namespace {

#ifdef _WIN32
// Windows's C runtime sets its environment with _putenv_s alone.
void setenv(const char* name, const char* value, int) { _putenv_s(name, value); }
// An empty value makes _putenv_s remove the variable.
void unsetenv(const char* name) { _putenv_s(name, ""); }
#endif

// Sets or clears an environment variable for the scope of a test.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    // Copied at once, since changing the environment can invalidate the pointer from getenv.
    // hadOld_ tells a variable that was empty from one that was not set.
    if (old != nullptr) old_ = old;
    hadOld_ = old != nullptr;
    if (value == nullptr)
      unsetenv(name);
    else
      setenv(name, value, 1);
  }
  ~ScopedEnvironment() {
    if (hadOld_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Not copied: the name must outlive this object, as the literals in the tests do.
  const char* name_;
  std::string old_;
  bool hadOld_;
};

// The tests run on SDL's dummy driver, chosen through SDL_VIDEODRIVER.
std::shared_ptr<Renderer> OpenWindow(const DibFormat& format) {
  std::shared_ptr<Renderer> window;
  EXPECT_EQ(OpenPreviewWindow(&window), S_OK);
  // A null window goes back to the caller, whose ASSERT_NE ends the test.
  if (window == nullptr) return window;
  EXPECT_EQ(window->Connect(format, 30), S_OK);
  EXPECT_EQ(window->Connect(format, 30), VFW_E_ALREADY_CONNECTED);
  EXPECT_EQ(window->Begin(), S_OK);
  return window;
}

TEST(PreviewWindowTest, ShowsEveryFrameAtItsTime) {
  for (const WORD bitCount : {24, 32}) {
    const DibFormat format{6, 4, bitCount};
    std::shared_ptr<Renderer> window = OpenWindow(format);
    ASSERT_NE(window, nullptr);
    const std::vector<uint8_t> frame(format.ImageSize(), 0x80);
    // Times are in units of 100 ns, so the end at 1000000 is 100 ms. The window's clock started in
    // Begin, a little before this one, hence the lower limit of 80 ms.
    const auto start = std::chrono::steady_clock::now();
    for (REFERENCE_TIME time : {0, 333333, 666666}) EXPECT_EQ(window->Deliver(frame.data(), time), S_OK);
    EXPECT_EQ(window->End(1000000), S_OK);
    // In real time: the last frame stays up until the end of the stream.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(80));
  }
}

TEST(PreviewWindowTest, QOrEscapeEndsThePlayback) {
  for (const SDL_Keycode key : {SDLK_q, SDLK_ESCAPE}) {
    const DibFormat format{6, 4, 24};
    std::shared_ptr<Renderer> window = OpenWindow(format);
    ASSERT_NE(window, nullptr);
    const std::vector<uint8_t> frame(format.ImageSize());
    SDL_Event press{};
    press.type = SDL_KEYDOWN;
    press.key.keysym.sym = key;
    // Pushed after Begin has started SDL, and before Deliver, which looks at events while it
    // waits.
    ASSERT_EQ(SDL_PushEvent(&press), 1);
    // A frame due in an hour: only the key can end the wait for it.
    const auto start = std::chrono::steady_clock::now();
    // REFERENCE_TIME{36000} makes the product 64-bit; it would overflow an int.
    EXPECT_EQ(window->Deliver(frame.data(), REFERENCE_TIME{36000} * 10000000), S_FALSE);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The key has marked the playback as stopped, so End closes the window without waiting for
    // this time.
    EXPECT_EQ(window->End(REFERENCE_TIME{36000} * 10000000), S_OK);
  }
}

TEST(PreviewWindowTest, NeedsADisplay) {
  // All three are cleared, because any one of them set would let CheckDisplay go on to start SDL.
  ScopedEnvironment driver("SDL_VIDEODRIVER", nullptr);
  ScopedEnvironment x11("DISPLAY", nullptr);
  ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
  EXPECT_EQ(CheckDisplay(), VFW_E_CANNOT_RENDER);
  InterfaceHolder<IErrorInfo> reason;
  // GetErrorInfo takes the thread's error object and clears it, so it is read before
  // OpenPreviewWindow fails and sets another.
  ASSERT_EQ(GetErrorInfo(0, reason.put()), S_OK);
  BstrHolder text;
  ASSERT_EQ(reason->GetDescription(text.put()), S_OK);
  EXPECT_EQ(std::wstring(text.get()), L"no display to show the preview on (DISPLAY is not set)");
  std::shared_ptr<Renderer> window;
  EXPECT_EQ(OpenPreviewWindow(&window), VFW_E_CANNOT_RENDER);
  EXPECT_EQ(window, nullptr);
}

}  // namespace
}  // namespace platform
