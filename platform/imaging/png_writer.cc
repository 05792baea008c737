#include "platform/imaging/png_writer.h"

#include <libdeflate.h>

#include <cstring>
#include <memory>
#include <new>

#include "platform/imaging/scratch_pool.h"

namespace platform {
namespace {

// Chosen by measurement on 1080p frames of a test pattern and of noise
// (as camera footage has): libdeflate's level 1 after the Up filter takes
// 40 ms and 341 kB a frame of the pattern, 96 ms and 3.72 MB of noise;
// level 2 gives 2% and 1% less for the same and 1.6x the time on noise;
// zlib at ffmpeg's own settings (level 6, no filter) 79 ms and 360 kB on
// the pattern, 5.37 MB on noise.
constexpr int kCompressionLevel = 1;
constexpr BYTE kFilterUp = 2;

struct CompressorDeleter {
  void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// A buffer that only grows, and isn't zeroed.
class Scratch {
 public:
  BYTE* Get(size_t size) {
    if (size > size_) {
      bytes_.reset(new (std::nothrow) BYTE[size]);
      size_ = bytes_ == nullptr ? 0 : size;
    }
    return bytes_.get();
  }

 private:
  std::unique_ptr<BYTE[]> bytes_;
  size_t size_ = 0;
};

struct PngScratch {
  Scratch filtered;
  Scratch compressed;
  std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor;
};
ScratchPool<PngScratch> gScratches;

void Put32(std::vector<BYTE>* bytes, uint32_t value) {
  const BYTE be[4] = {BYTE(value >> 24), BYTE(value >> 16), BYTE(value >> 8), BYTE(value)};
  bytes->insert(bytes->end(), be, be + 4);
}

// A chunk whose data are already at the end of `bytes`, after its length
// and type: fills in the length and appends the CRC.
void EndChunk(std::vector<BYTE>* bytes, size_t start) {
  const size_t length = bytes->size() - start - 8;
  const uint32_t value = static_cast<uint32_t>(length);
  BYTE* at = bytes->data() + start;
  at[0] = BYTE(value >> 24);
  at[1] = BYTE(value >> 16);
  at[2] = BYTE(value >> 8);
  at[3] = BYTE(value);
  Put32(bytes, libdeflate_crc32(0, at + 4, length + 4));
}

size_t BeginChunk(std::vector<BYTE>* bytes, const char* type) {
  const size_t start = bytes->size();
  Put32(bytes, 0);
  bytes->insert(bytes->end(), type, type + 4);
  return start;
}

// One row in PNG's channel order: RGB from BGR, or 16-bit channels turned
// big-endian.
void PngRow(const BYTE* source, bool deep, size_t rowBytes, BYTE* row) {
  if (deep) {
    for (size_t i = 0; i < rowBytes; i += 2) {
      row[i] = source[i + 1];
      row[i + 1] = source[i];
    }
  } else {
    for (size_t i = 0; i < rowBytes; i += 3) {
      row[i] = source[i + 2];
      row[i + 1] = source[i + 1];
      row[i + 2] = source[i];
    }
  }
}

}  // namespace

HRESULT WritePng(const AVFrame& picture, std::vector<BYTE>* bytes) {
  const bool deep = picture.format == AV_PIX_FMT_RGB48LE;
  if (!deep && picture.format != AV_PIX_FMT_BGR24) return E_INVALIDARG;
  const size_t width = static_cast<size_t>(picture.width);
  const size_t height = static_cast<size_t>(picture.height);
  const size_t rowBytes = width * (deep ? 6 : 3);

  // Each row: its filter type, then the differences from the row above
  // (the first row's are from zeros, so the row as it is).
  const size_t raw = (rowBytes + 1) * height;
  const ScratchPool<PngScratch>::Lease scratch(gScratches);
  BYTE* const filtered = scratch->filtered.Get(raw);
  std::unique_ptr<BYTE[]> rows(new (std::nothrow) BYTE[rowBytes * 2]());
  if (filtered == nullptr || rows == nullptr) return E_OUTOFMEMORY;
  BYTE* above = rows.get();
  BYTE* current = rows.get() + rowBytes;
  for (size_t y = 0; y < height; ++y) {
    PngRow(picture.data[0] + static_cast<ptrdiff_t>(picture.linesize[0]) * static_cast<ptrdiff_t>(y), deep, rowBytes,
           current);
    BYTE* out = filtered + (rowBytes + 1) * y;
    out[0] = kFilterUp;
    for (size_t i = 0; i < rowBytes; ++i) out[1 + i] = static_cast<BYTE>(current[i] - above[i]);
    std::swap(above, current);
  }

  if (scratch->compressor == nullptr) scratch->compressor.reset(libdeflate_alloc_compressor(kCompressionLevel));
  libdeflate_compressor* const compressor = scratch->compressor.get();
  if (compressor == nullptr) return E_OUTOFMEMORY;
  const size_t bound = libdeflate_zlib_compress_bound(compressor, raw);
  BYTE* const deflated = scratch->compressed.Get(bound);
  if (deflated == nullptr) return E_OUTOFMEMORY;
  const size_t compressed = libdeflate_zlib_compress(compressor, filtered, raw, deflated, bound);
  if (compressed == 0) return E_FAIL;

  static const BYTE kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  bytes->clear();
  bytes->reserve(8 + 25 + 12 + compressed + 12);
  bytes->insert(bytes->end(), kSignature, kSignature + 8);
  size_t chunk = BeginChunk(bytes, "IHDR");
  Put32(bytes, static_cast<uint32_t>(width));
  Put32(bytes, static_cast<uint32_t>(height));
  const BYTE header[5] = {BYTE(deep ? 16 : 8), 2 /* RGB */, 0, 0, 0};
  bytes->insert(bytes->end(), header, header + 5);
  EndChunk(bytes, chunk);

  chunk = BeginChunk(bytes, "IDAT");
  bytes->insert(bytes->end(), deflated, deflated + compressed);
  EndChunk(bytes, chunk);

  chunk = BeginChunk(bytes, "IEND");
  EndChunk(bytes, chunk);
  return S_OK;
}

}  // namespace platform
