#include "platform/parsers/jpeg_scan.h"

#include <algorithm>
#include <array>

namespace platform {
namespace {

// Bytes of a scan's data past its last block that are still padding (an
// encoder fills the last byte with ones); more is damage, or another
// picture's data.
constexpr size_t kMostPadding = 2;
// Bytes other than fill after a picture's end that are still not another
// picture (what a camera leaves there).
constexpr size_t kMostAfterEnd = 64;
// Zero bytes read past the end of a scan's data: its blocks want more
// data than it has (damage the walk can't place).
constexpr int kMostPastTheEnd = 16;
// Codes up to this long decode from one look-up.
constexpr int kFastBits = 10;

// A Huffman table, as DHT lists it: codes in order of length, values.
class HuffmanTable {
 public:
  // From `counts` (16 bytes: the codes of each length) and the values
  // after them; false when they don't make a table.
  bool Define(const uint8_t* counts, const uint8_t* values, size_t valueCount) {
    defined_ = false;
    fast_.fill(0);
    int code = 0;
    size_t k = 0;
    for (int length = 1; length <= 16; ++length) {
      offset_[length] = static_cast<int>(k) - code;
      for (int i = 0; i < counts[length - 1]; ++i, ++code, ++k) {
        if (k >= valueCount || code >= (1 << length)) return false;
        if (length <= kFastBits) {
          const int shift = kFastBits - length;
          for (int rest = 0; rest < (1 << shift); ++rest) {
            fast_[static_cast<size_t>(code << shift | rest)] = static_cast<uint16_t>(length << 8 | values[k]);
          }
        }
        values_[k] = values[k];
      }
      most_[length] = code - 1;
      code <<= 1;
    }
    defined_ = true;
    return true;
  }
  bool Defined() const { return defined_; }
  // The value of the code at the top of `peek` (16 bits), and its length
  // in *length; 0 when no code matches.
  [[gnu::always_inline]] int Decode(uint32_t peek, int* length) const {
    const uint16_t fast = fast_[peek >> (16 - kFastBits)];
    if (fast != 0) {
      *length = fast >> 8;
      return fast & 0xFF;
    }
    for (int l = kFastBits + 1; l <= 16; ++l) {
      const int code = static_cast<int>(peek >> (16 - l));
      if (code <= most_[l]) {
        const int index = code + offset_[l];
        if (index < 0 || index >= 256) break;
        *length = l;
        return values_[static_cast<size_t>(index)];
      }
    }
    *length = 0;
    return 0;
  }

 private:
  bool defined_ = false;
  // Length << 8 | value for each code of kFastBits bits or fewer, with
  // every ending; 0 for longer codes.
  std::array<uint16_t, 1 << kFastBits> fast_{};
  // The last code of each length, and what takes a code of that length
  // to its value's index.
  std::array<int, 17> most_{};
  std::array<int, 17> offset_{};
  std::array<uint8_t, 256> values_{};
};

// The entropy-coded data of a scan, bit by bit, without the stuffed zero
// after each FF; a marker ends it, past which zeros are read.
class EntropyReader {
 public:
  EntropyReader(const uint8_t* data, size_t size, size_t at) : data_(data), size_(size), at_(at) {}

  [[gnu::always_inline]] uint32_t Peek16() {
    // A code and the bits of its value after it.
    if (count_ < 32) Fill();
    return static_cast<uint32_t>(bits_ >> (count_ - 16)) & 0xFFFF;
  }
  void Skip(int count) { count_ -= count; }
  // The data ran out some bytes before the blocks did.
  bool PastTheEnd() const { return pastTheEnd_ > kMostPastTheEnd; }
  // The blocks read took bits past the end of the data.
  bool Short() const { return count_ < 8 * pastTheEnd_; }
  // Bytes of data not read yet, up to the marker that ends it, the rest of
  // the last byte read apart; and where that marker is (`size` if none).
  size_t Spare() {
    count_ -= count_ % 8;
    const int unread = count_ / 8 - pastTheEnd_;
    size_t spare = unread > 0 ? static_cast<size_t>(unread) : 0;
    if (!stopped_) {
      const size_t marker = MarkerFrom(at_);
      spare += marker - at_;
      at_ = marker;
      stopped_ = true;
    }
    return spare;
  }
  size_t MarkerAt() const { return at_; }
  // Reads on from byte `at` (past a restart marker).
  void Restart(size_t at) {
    at_ = at;
    bits_ = 0;
    count_ = 0;
    pastTheEnd_ = 0;
    stopped_ = false;
  }

 private:
  void Fill() {
    while (count_ <= 56) {
      uint8_t byte = 0;
      if (!stopped_ && at_ < size_ && data_[at_] != 0xFF) {
        byte = data_[at_++];
      } else if (!stopped_ && at_ + 1 < size_ && data_[at_ + 1] == 0x00) {
        byte = 0xFF;
        at_ += 2;
      } else {
        stopped_ = true;
        ++pastTheEnd_;
      }
      bits_ = bits_ << 8 | byte;
      count_ += 8;
    }
  }
  // The first marker at `from` or after it (the first of the fill bytes
  // before it), `size_` when none.
  size_t MarkerFrom(size_t from) const {
    for (size_t i = from; i + 1 < size_; ++i) {
      if (data_[i] == 0xFF && data_[i + 1] != 0x00) return i;
    }
    return size_;
  }

  const uint8_t* data_;
  size_t size_;
  size_t at_;
  uint64_t bits_ = 0;
  int count_ = 0;
  int pastTheEnd_ = 0;
  bool stopped_ = false;
};

struct Component {
  int id;
  int h;
  int v;
};

struct Frame {
  bool read = false;
  int width = 0;
  int height = 0;
  int count = 0;
  std::array<Component, 4> components{};
  int hMost = 1;
  int vMost = 1;
};

bool ReadFrame(const uint8_t* p, size_t size, Frame* frame) {
  if (size < 6) return false;
  frame->height = p[1] << 8 | p[2];
  frame->width = p[3] << 8 | p[4];
  frame->count = p[5];
  if (frame->height == 0 || frame->width == 0 || frame->count < 1 || frame->count > 4 ||
      size < 6 + 3 * static_cast<size_t>(frame->count)) {
    return false;
  }
  for (int i = 0; i < frame->count; ++i) {
    const uint8_t* c = p + 6 + 3 * i;
    const Component component{c[0], c[1] >> 4, c[1] & 15};
    if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4) return false;
    frame->components[static_cast<size_t>(i)] = component;
    frame->hMost = std::max(frame->hMost, component.h);
    frame->vMost = std::max(frame->vMost, component.v);
  }
  frame->read = true;
  return true;
}

bool ReadTables(const uint8_t* p, size_t size, std::array<HuffmanTable, 4>* dc, std::array<HuffmanTable, 4>* ac) {
  size_t at = 0;
  while (at < size) {
    if (size - at < 17) return false;
    const int kind = p[at] >> 4;
    const int slot = p[at] & 15;
    size_t values = 0;
    for (int i = 1; i <= 16; ++i) values += p[at + i];
    if (kind > 1 || slot > 3 || size - at - 17 < values) return false;
    HuffmanTable& table = (kind == 0 ? *dc : *ac)[static_cast<size_t>(slot)];
    if (!table.Define(p + at + 1, p + at + 17, values)) return false;
    at += 17 + values;
  }
  return true;
}

// One block's codes: a DC difference, then AC runs up to the end of block.
[[gnu::always_inline]] inline bool WalkBlock(EntropyReader& reader, const HuffmanTable& dc, const HuffmanTable& ac) {
  int length = 0;
  const int size = dc.Decode(reader.Peek16(), &length);
  if (length == 0 || size > 16) return false;
  // Peek16 keeps 32 bits ready: the code and its value's bits.
  reader.Skip(length + size);
  for (int k = 1; k < 64;) {
    const int run = ac.Decode(reader.Peek16(), &length);
    if (length == 0) return false;
    reader.Skip(length);
    const int zeros = run >> 4;
    const int bits = run & 15;
    if (bits == 0) {
      if (zeros != 15) break;  // end of block
      k += 16;
      continue;
    }
    k += zeros + 1;
    if (k > 64) return false;
    reader.Skip(bits);
  }
  return true;
}

struct ScanPart {
  int blocks;  // in each unit (MCU)
  const HuffmanTable* dc;
  const HuffmanTable* ac;
};

int DivideUp(int a, int b) { return (a + b - 1) / b; }

// Walks the scan whose header is `p`, its data from `at` on: what its end
// says, and where the marker after its data is, in *next.
JpegScanEnd WalkScan(const uint8_t* data, size_t size, const uint8_t* p, size_t headerSize, size_t at,
                     const Frame& frame, const std::array<HuffmanTable, 4>& dc, const std::array<HuffmanTable, 4>& ac,
                     int restartInterval, size_t* next) {
  if (!frame.read || headerSize < 1) return JpegScanEnd::kBroken;
  const int count = p[0];
  if (count < 1 || count > 4 || headerSize < 4 + 2 * static_cast<size_t>(count)) return JpegScanEnd::kBroken;
  const uint8_t* spectral = p + 1 + 2 * count;
  if (spectral[0] != 0 || spectral[1] != 63) return JpegScanEnd::kBroken;
  std::array<ScanPart, 4> parts{};
  int64_t units = 0;
  for (int i = 0; i < count; ++i) {
    const int id = p[1 + 2 * i];
    const int tables = p[2 + 2 * i];
    const Component* component = nullptr;
    for (int c = 0; c < frame.count; ++c) {
      if (frame.components[static_cast<size_t>(c)].id == id) component = &frame.components[static_cast<size_t>(c)];
    }
    const HuffmanTable& dcTable = dc[static_cast<size_t>((tables >> 4) & 3)];
    const HuffmanTable& acTable = ac[static_cast<size_t>(tables & 3)];
    if (component == nullptr || (tables >> 4) > 3 || (tables & 15) > 3 || !dcTable.Defined() || !acTable.Defined()) {
      return JpegScanEnd::kBroken;
    }
    if (count == 1) {
      // A scan of one component codes its blocks one by one.
      const int columns = DivideUp(DivideUp(frame.width * component->h, frame.hMost), 8);
      const int rows = DivideUp(DivideUp(frame.height * component->v, frame.vMost), 8);
      units = static_cast<int64_t>(columns) * rows;
      parts[0] = ScanPart{1, &dcTable, &acTable};
    } else {
      parts[static_cast<size_t>(i)] = ScanPart{component->h * component->v, &dcTable, &acTable};
    }
  }
  if (count > 1) {
    units = static_cast<int64_t>(DivideUp(frame.width, 8 * frame.hMost)) * DivideUp(frame.height, 8 * frame.vMost);
  }
  EntropyReader reader(data, size, at);
  for (int64_t unit = 0; unit < units; ++unit) {
    if (restartInterval > 0 && unit > 0 && unit % restartInterval == 0) {
      // Each interval's data ends at its restart marker.
      if (reader.Spare() > kMostPadding) return JpegScanEnd::kBroken;
      const size_t marker = reader.MarkerAt();
      if (marker + 1 >= size || data[marker + 1] < 0xD0 || data[marker + 1] > 0xD7) return JpegScanEnd::kBroken;
      reader.Restart(marker + 2);
    }
    for (int i = 0; i < (count == 1 ? 1 : count); ++i) {
      const ScanPart& part = parts[static_cast<size_t>(i)];
      for (int b = 0; b < part.blocks; ++b) {
        if (!WalkBlock(reader, *part.dc, *part.ac) || reader.PastTheEnd()) return JpegScanEnd::kBroken;
      }
    }
  }
  if (reader.Short()) return JpegScanEnd::kBroken;
  const size_t spare = reader.Spare();
  *next = reader.MarkerAt();
  // No restart marker comes after the last interval.
  const bool restart = *next + 1 < size && data[*next + 1] >= 0xD0 && data[*next + 1] <= 0xD7;
  return spare > kMostPadding || restart ? JpegScanEnd::kOverrun : JpegScanEnd::kWhole;
}

// Whether what follows a picture's end is more than padding.
bool DataAfter(const uint8_t* data, size_t size) {
  size_t other = 0;
  for (size_t i = 0; i < size; ++i) other += data[i] != 0x00 && data[i] != 0xFF;
  return other > kMostAfterEnd;
}

}  // namespace

JpegScanEnd WalkJpegScans(const uint8_t* data, size_t size, size_t* pictureSize) {
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return JpegScanEnd::kBroken;
  Frame frame;
  std::array<HuffmanTable, 4> dc;
  std::array<HuffmanTable, 4> ac;
  int restartInterval = 0;
  bool scanned = false;
  size_t at = 2;
  while (at + 1 < size) {
    if (data[at] != 0xFF) return JpegScanEnd::kBroken;
    const uint8_t marker = data[at + 1];
    if (marker == 0xFF) {  // fill before a marker
      ++at;
      continue;
    }
    at += 2;
    if (marker == 0xD9) {
      if (!scanned) return JpegScanEnd::kBroken;
      if (pictureSize != nullptr) *pictureSize = at;
      return DataAfter(data + at, size - at) ? JpegScanEnd::kDataAfter : JpegScanEnd::kWhole;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (at + 2 > size) return JpegScanEnd::kBroken;
    const size_t length = static_cast<size_t>(data[at]) << 8 | data[at + 1];
    if (length < 2 || length > size - at) return JpegScanEnd::kBroken;
    const uint8_t* payload = data + at + 2;
    const size_t payloadSize = length - 2;
    at += length;
    if (marker == 0xC0 || marker == 0xC1) {
      // A height of 0 comes later, in a DNL segment.
      if (payloadSize >= 3 && payload[1] == 0 && payload[2] == 0) return JpegScanEnd::kUnknown;
      if (!ReadFrame(payload, payloadSize, &frame)) return JpegScanEnd::kBroken;
    } else if (marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      // Progressive, lossless or arithmetic coding.
      return JpegScanEnd::kUnknown;
    } else if (marker == 0xC4) {
      if (!ReadTables(payload, payloadSize, &dc, &ac)) return JpegScanEnd::kBroken;
    } else if (marker == 0xDD) {
      if (payloadSize < 2) return JpegScanEnd::kBroken;
      restartInterval = payload[0] << 8 | payload[1];
    } else if (marker == 0xDA) {
      size_t next = size;
      const JpegScanEnd end = WalkScan(data, size, payload, payloadSize, at, frame, dc, ac, restartInterval, &next);
      if (end != JpegScanEnd::kWhole) return end;
      scanned = true;
      at = next;
    }
  }
  return JpegScanEnd::kUnknown;
}

}  // namespace platform
