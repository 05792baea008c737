// The BMP reader: any bytes are refused with a reason or read as a header
// whose picture lies inside the file; a header it takes is loaded, decoded
// where it must be, into a frame of its own format and of another.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/support/memory_file.h"
#include "platform/dib/bitmap_file.h"
#include "platform/dib/bitmap_loader.h"

namespace {

// Frames up to this size are loaded; bigger ones only parsed, so that each
// input stays quick.
constexpr size_t kMostFrameBytes = size_t{1} << 24;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::BitmapHeader header;
  std::string problem;
  const size_t start = size < platform::kBitmapHeaderBytes ? size : platform::kBitmapHeaderBytes;
  const HRESULT parsed = platform::ParseBitmapHeader(data, start, size, &header, &problem);
  if (FAILED(parsed)) {
    if (problem.empty()) std::abort();
    return 0;
  }
  if (header.pixelOffset >= size || header.width <= 0 || header.height <= 0) std::abort();
  const platform::DibFormat formats[] = {header.Dib(), platform::DibFormat{7, 5, 24}};
  if (header.Dib().ImageSize() > kMostFrameBytes) return 0;
  const kadro_fuzz::MemoryFile file(data, size);
  if (file.Path().empty()) return 0;
  platform::BitmapLoader loader;
  for (const platform::DibFormat& format : formats) {
    std::vector<uint8_t> frame(format.ImageSize());
    loader.Load(file.Path(), format, platform::Fitting::kStretch, frame.data());
  }
  return 0;
}
