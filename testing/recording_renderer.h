// A renderer that keeps what a stream hands it: each frame's first byte and
// time, and how the stream ended. For tests of code that feeds renderers;
// they link the graph library that declares the interface.
#pragma once

#include <string>
#include <vector>

#include "platform/graph/renderer.h"

namespace kadro_test {

class RecordingRenderer final : public platform::Renderer {
 public:
  HRESULT Connect(const platform::DibFormat&, double) override { return S_OK; }
  HRESULT Begin() override {
    calls.push_back("Begin");
    return S_OK;
  }
  HRESULT Deliver(const uint8_t* frame, REFERENCE_TIME time) override {
    firstBytes.push_back(frame[0]);
    times.push_back(time);
    return static_cast<int>(times.size()) == stopAfter ? S_FALSE : S_OK;
  }
  HRESULT End(REFERENCE_TIME end) override {
    calls.push_back("End " + std::to_string(end));
    return S_OK;
  }
  void Abort() override { calls.push_back("Abort"); }
  int Passes() const override { return passes; }
  HRESULT NextPass() override {
    calls.push_back("NextPass");
    return S_OK;
  }

  int stopAfter = -1;  // the frame after which the viewer stops
  int passes = 1;
  std::vector<std::string> calls;
  std::vector<int> firstBytes;
  std::vector<REFERENCE_TIME> times;
};

}  // namespace kadro_test
