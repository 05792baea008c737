#include "platform/imaging/png_writer.h"

#include <isa-l.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "platform/imaging/scratch_pool.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {
namespace {

// Chosen by measurement on frames of a test pattern at 720p and 1080p,
// against ffmpeg's own files (zlib level 6, no filter) of the same frames:
// ISA-L's level 1 takes 1.5 ms and 177 kB a 720p frame after the Paeth
// filter (ffmpeg 180 kB), 185 kB after the Up filter; libdeflate's level 1
// took 9.4 ms for 171 kB after the Up filter. ISA-L's levels 2 and 3 give
// no smaller files on these pictures, level 3 at 5x the time.
constexpr int kCompressionLevel = 1;
constexpr BYTE kFilterPaeth = 4;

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
  Scratch levelBuffer;
  Scratch rows;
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
  // PNG's CRC is the reflected one of gzip.
  Put32(bytes, crc32_gzip_refl(0, at + 4, length + 4));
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

// The Paeth predictor of one byte from the bytes to its left (a), above (b)
// and above left (c).
int Paeth(int a, int b, int c) {
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

#if defined(__SSE2__)
// Sixteen bytes at a time, without widening them: |x - y| and x <= y of
// unsigned bytes, and mask ? x : y.
__m128i Load(const BYTE* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
__m128i AbsDiff(__m128i x, __m128i y) { return _mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x)); }
__m128i AtMost(__m128i x, __m128i y) { return _mm_cmpeq_epi8(_mm_min_epu8(x, y), x); }
__m128i Select(__m128i mask, __m128i x, __m128i y) {
  return _mm_or_si128(_mm_and_si128(mask, x), _mm_andnot_si128(mask, y));
}
#endif

}  // namespace

void FilterPaeth(const BYTE* row, const BYTE* above, size_t rowBytes, size_t bpp, BYTE* out) {
  size_t i = 0;
  // Nothing on the left of the first pixel: the prediction is the byte above.
  for (; i < bpp && i < rowBytes; ++i) out[i] = static_cast<BYTE>(row[i] - above[i]);
#if defined(__SSE2__)
  for (; i + 16 <= rowBytes; i += 16) {
    const __m128i a = Load(row + i - bpp);
    const __m128i b = Load(above + i);
    const __m128i c = Load(above + i - bpp);
    const __m128i pa = AbsDiff(b, c);
    const __m128i pb = AbsDiff(a, c);
    // |a + b - 2c| is pa + pb where a and b lie on the same side of c, else
    // |pa - pb|; a sum that saturates at 255 still compares as it should.
    const __m128i sides = _mm_xor_si128(AtMost(c, a), AtMost(c, b));
    const __m128i pc = Select(sides, AbsDiff(pa, pb), _mm_adds_epu8(pa, pb));
    const __m128i takeA = _mm_and_si128(AtMost(pa, pb), AtMost(pa, pc));
    const __m128i predicted = Select(takeA, a, Select(AtMost(pb, pc), b, c));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(Load(row + i), predicted));
  }
#endif
  for (; i < rowBytes; ++i) out[i] = static_cast<BYTE>(row[i] - Paeth(row[i - bpp], above[i], above[i - bpp]));
}

HRESULT WritePng(const AVFrame& picture, std::vector<BYTE>* bytes) {
  const bool deep = picture.format == AV_PIX_FMT_RGB48LE;
  const bool bgr = picture.format == AV_PIX_FMT_BGR24;
  if (!deep && !bgr && picture.format != AV_PIX_FMT_RGB24) return E_INVALIDARG;
  const size_t width = static_cast<size_t>(picture.width);
  const size_t height = static_cast<size_t>(picture.height);
  const size_t bpp = deep ? 6 : 3;
  const size_t rowBytes = width * bpp;

  // Each row: its filter type, then the differences from its predictions.
  const size_t raw = (rowBytes + 1) * height;
  // A stored copy never takes more than this; ISA-L falls back to one.
  const size_t bound = raw + (raw / 16384 + 1) * 5 + ISAL_DEF_MAX_HDR_SIZE + 64;
  if (bound > UINT32_MAX) return E_INVALIDARG;
  const ScratchPool<PngScratch>::Lease scratch(gScratches);
  BYTE* const filtered = scratch->filtered.Get(raw);
  // Rows of 8-bit RGB are filtered where they are; others are first put in
  // PNG's order, and the row above them kept. Zeros above the first.
  BYTE* const rows = scratch->rows.Get(rowBytes * 3);
  if (filtered == nullptr || rows == nullptr) return E_OUTOFMEMORY;
  BYTE* const zeros = rows + 2 * rowBytes;
  std::memset(zeros, 0, rowBytes);
  const BYTE* above = zeros;
  BYTE* spare[2] = {rows, rows + rowBytes};
  for (size_t y = 0; y < height; ++y) {
    const BYTE* source = picture.data[0] + static_cast<ptrdiff_t>(picture.linesize[0]) * static_cast<ptrdiff_t>(y);
    const BYTE* current = source;
    if (deep || bgr) {
      BYTE* converted = spare[y % 2];
      PngRow(source, deep, rowBytes, converted);
      current = converted;
    }
    BYTE* out = filtered + (rowBytes + 1) * y;
    out[0] = kFilterPaeth;
    FilterPaeth(current, above, rowBytes, bpp, out + 1);
    above = current;
  }

  BYTE* const deflated = scratch->compressed.Get(bound);
  BYTE* const levelBuffer = scratch->levelBuffer.Get(ISAL_DEF_LVL1_DEFAULT);
  if (deflated == nullptr || levelBuffer == nullptr) return E_OUTOFMEMORY;
  // The stateless init leaves fields that the deflate reads (the lookback's
  // size among them): left as the stack had them, the same picture would
  // not always give the same bytes.
  isal_zstream stream{};
  isal_deflate_stateless_init(&stream);
  stream.level = kCompressionLevel;
  stream.level_buf = levelBuffer;
  stream.level_buf_size = ISAL_DEF_LVL1_DEFAULT;
  stream.gzip_flag = IGZIP_ZLIB;
  stream.end_of_stream = 1;
  stream.flush = NO_FLUSH;
  stream.next_in = filtered;
  stream.avail_in = static_cast<uint32_t>(raw);
  stream.next_out = deflated;
  stream.avail_out = static_cast<uint32_t>(bound);
  const int error = isal_deflate_stateless(&stream);
  if (error == ISAL_INVALID_LEVEL_BUF) return E_OUTOFMEMORY;
  if (error != COMP_OK) return E_FAIL;
  const size_t compressed = stream.total_out;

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
