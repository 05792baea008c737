/*
 * Reduces a display matrix to a transposition and two flips, then applies them by reading each
 * source plane with signed steps while the output is written in its own order. `Orient` hands an
 * upright frame straight back and otherwise asks `OrientRows` for the full height, so both share
 * one path and one reused frame. Sizes and row numbers are those of the turned picture unless they
 * come from the source frame itself.
 */
#include "platform/picture/frame_orientation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ffmpeg/av_error.h"
#include "platform/ffmpeg/color_code.h"

namespace platform {
namespace {

constexpr size_t kMatrixBytes = 9 * sizeof(int32_t);
// Pixels are moved in square tiles, so that a transposition reads and
// writes the same few cache lines for a while.
constexpr int kTile = 32;

// A plane to read turned: output pixel (x, y) is at start + x * dx + y * dy.
struct Walk {
  const uint8_t* start;
  ptrdiff_t dx;
  ptrdiff_t dy;
};

// `width` and `height` are the output plane's, `step` the bytes from one pixel to the next. For a
// source of 4 x 2 one-byte pixels with linesize 16, transposed and flipped left to right, the
// output is 2 x 4: start is data + 16, dx -16 and dy 1, so the first output pixel is the source's
// bottom left one, as a clockwise quarter turn needs.
Walk WalkOf(const uint8_t* data, ptrdiff_t linesize, int width, int height, int step, const Orientation& o) {
  // Along the output's rows and columns: through the source's rows, or its
  // columns when transposed, each way backwards where flipped.
  const ptrdiff_t across = o.transpose ? linesize : step;
  const ptrdiff_t down = o.transpose ? step : linesize;
  const uint8_t* start = data;
  if (o.hflip) start += across * (width - 1);
  if (o.vflip) start += down * (height - 1);
  return {start, o.hflip ? -across : across, o.vflip ? -down : down};
}

// The step is a template argument so that each memcpy has a constant size, which compilers turn
// into a plain move.
template <int kStep>
void TurnPlane(const Walk& walk, uint8_t* out, ptrdiff_t outLinesize, int width, int height) {
  for (int y0 = 0; y0 < height; y0 += kTile) {
    const int y1 = std::min(y0 + kTile, height);
    for (int x0 = 0; x0 < width; x0 += kTile) {
      const int x1 = std::min(x0 + kTile, width);
      for (int y = y0; y < y1; ++y) {
        uint8_t* to = out + outLinesize * y + static_cast<ptrdiff_t>(x0) * kStep;
        const uint8_t* from = walk.start + walk.dy * y + walk.dx * x0;
        for (int x = x0; x < x1; ++x, to += kStep, from += walk.dx) std::memcpy(to, from, kStep);
      }
    }
  }
}

void TurnPlane(const Walk& walk, int step, uint8_t* out, ptrdiff_t outLinesize, int width, int height) {
  switch (step) {
    case 1: return TurnPlane<1>(walk, out, outLinesize, width, height);
    case 2: return TurnPlane<2>(walk, out, outLinesize, width, height);
    case 3: return TurnPlane<3>(walk, out, outLinesize, width, height);
    case 4: return TurnPlane<4>(walk, out, outLinesize, width, height);
    case 6: return TurnPlane<6>(walk, out, outLinesize, width, height);
    default: return TurnPlane<8>(walk, out, outLinesize, width, height);
  }
}

}  // namespace

Orientation OrientationOf(const int32_t* matrix) {
  if (matrix == nullptr) return {};
  // The angle to turn by, clockwise, from 0 to 360 (NaN for a matrix that
  // maps everything to a point, which turns nothing).
  double theta = -std::round(av_display_rotation_get(matrix));
  // Moves the angle into -0.9 to 359.1, so that -90 becomes 270 while values about zero stay there
  // instead of becoming 360.
  theta -= 360 * std::floor(theta / 360 + 0.9 / 360);
  Orientation o;
  // The angle comes from the matrix's first two entries alone, so a mirrored matrix can give the
  // same angle as a plain turn; the signs of entries 3 and 4 tell them apart. Entries 0, 1, -1, 0
  // (at 0, 1, 3, 4) are a plain quarter turn, transposed and flipped; with entry 3 positive the
  // transposition alone is left.
  if (std::fabs(theta - 90) < 1.0) {
    o.transpose = true;
    o.hflip = matrix[3] <= 0;
  } else if (std::fabs(theta - 180) < 1.0) {
    o.hflip = matrix[0] < 0;
    o.vflip = matrix[4] < 0;
  } else if (std::fabs(theta - 270) < 1.0) {
    o.transpose = true;
    o.hflip = matrix[3] < 0;
    o.vflip = true;
  } else if (std::fabs(theta) < 1.0) {
    o.vflip = matrix[4] < 0;
  }
  return o;
}

const int32_t* DisplayMatrix(const AVStream& stream) {
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 31, 100)
  const AVPacketSideData* side = av_packet_side_data_get(
      stream.codecpar->coded_side_data, stream.codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
  // Side data too short for nine entries counts as none, since `OrientationOf` reads the matrix
  // without knowing its size. The pointer returned is into the stream's own data, not a copy.
  if (side == nullptr || side->size < kMatrixBytes) return nullptr;
  return reinterpret_cast<const int32_t*>(side->data);
#else
  size_t size = 0;
  const uint8_t* data = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  return data != nullptr && size >= kMatrixBytes ? reinterpret_cast<const int32_t*>(data) : nullptr;
#endif
}

const int32_t* DisplayMatrix(const AVFrame& frame) {
  const AVFrameSideData* side = av_frame_get_side_data(&frame, AV_FRAME_DATA_DISPLAYMATRIX);
  return side != nullptr && side->size >= kMatrixBytes ? reinterpret_cast<const int32_t*>(side->data) : nullptr;
}

bool FrameOrienter::Turns(int format, const Orientation& orientation) {
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
  // Hardware frames have no pixels to read here, bitstream formats pack pixels smaller than a
  // byte, and a palette is a table that must not be turned like a picture.
  if (desc == nullptr || (desc->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_PAL)))
    return false;
  const bool subsampled = desc->log2_chroma_w != 0 || desc->log2_chroma_h != 0;
  // Packed pixels that share their chroma (YUYV) can't be moved one by one.
  if (subsampled && !(desc->flags & AV_PIX_FMT_FLAG_PLANAR)) return false;
  // 4:2:0 halves the chroma both ways and keeps its format when transposed; 4:2:2 would come out
  // halved in height instead of width, so it can only be flipped.
  return !orientation.transpose || desc->log2_chroma_w == desc->log2_chroma_h;
}

HRESULT FrameOrienter::Orient(const AVFrame& frame, const Orientation& orientation, const AVFrame** upright) {
  if (orientation.Upright()) {
    *upright = &frame;
    return S_OK;
  }
  return OrientRows(frame, orientation, 0, orientation.transpose ? frame.width : frame.height, upright);
}

HRESULT FrameOrienter::OrientRows(const AVFrame& frame, const Orientation& orientation, int first, int rows,
                                  const AVFrame** band) {
  if (!Turns(frame.format, orientation)) return VFW_E_UNSUPPORTED_STREAM;
  const int width = orientation.transpose ? frame.height : frame.width;
  const int height = orientation.transpose ? frame.width : frame.height;
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
  // Only `first` has to fall on a chroma row; `rows` may be odd, as the last band of an odd height
  // is.
  if (first < 0 || rows <= 0 || first + rows > height || first % (1 << desc->log2_chroma_h) != 0) return E_INVALIDARG;
  // The frame is kept while size and format match, and its pixels are overwritten. A last band of
  // fewer rows gets a new one.
  if (turned_ == nullptr || turned_->width != width || turned_->height != rows || turned_->format != frame.format) {
    FramePtr turned(av_frame_alloc());
    if (turned == nullptr) return E_OUTOFMEMORY;
    turned->format = frame.format;
    turned->width = width;
    turned->height = rows;
    const int error = av_frame_get_buffer(turned.get(), 0);
    if (error < 0) return HResultFromAVError(error);
    // Replaced only once the new buffer exists, so a failed allocation leaves the old frame
    // usable.
    turned_ = std::move(turned);
  }
  int steps[4];
  // Steps are in bytes per plane: NV12 has 1 for luma and 2 for chroma, so that a U and V pair
  // moves as one.
  av_image_fill_max_pixsteps(steps, nullptr, desc);
  for (int plane = 0; plane < av_pix_fmt_count_planes(static_cast<AVPixelFormat>(frame.format)); ++plane) {
    const int shift = plane == 1 || plane == 2 ? desc->log2_chroma_h : 0;
    // Transposed, the plane's sides swap; its subsampling is the same both ways.
    const int outWidth = AV_CEIL_RSHIFT(width, plane == 1 || plane == 2 ? desc->log2_chroma_w : 0);
    const int outHeight = AV_CEIL_RSHIFT(height, shift);
    const int top = first >> shift;
    // The walk is laid out for the whole plane and then moved down to the band, because a vertical
    // flip has to start from the picture's last row, not the band's. With 1080 rows flipped and
    // `first` 64, luma starts at source row 1015.
    const Walk walk = WalkOf(frame.data[plane], frame.linesize[plane], outWidth, outHeight, steps[plane], orientation);
    const Walk from{walk.start + walk.dy * top, walk.dx, walk.dy};
    // The band's end is rounded up before `top` is taken off, so an odd last row keeps its chroma:
    // in 4:2:0, `first` 4 and `rows` 3 give 4 - 2 = 2 chroma rows.
    TurnPlane(from, steps[plane], turned_->data[plane], turned_->linesize[plane], outWidth,
              AV_CEIL_RSHIFT(first + rows, shift) - top);
  }
  // What the scaler reads besides the pixels.
  CopyCode(&turned_->colorspace, frame.colorspace);
  // Set on every call, as a reused frame would otherwise keep the codes of the picture before.
  turned_->color_range = frame.color_range;
  CopyCode(&turned_->color_primaries, frame.color_primaries);
  CopyCode(&turned_->color_trc, frame.color_trc);
  *band = turned_.get();
  return S_OK;
}

}  // namespace platform
