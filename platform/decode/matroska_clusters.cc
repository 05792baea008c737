#include "platform/decode/matroska_clusters.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>

#include "host/posix/file_access.h"
#include "platform/ffmpeg/ffmpeg.h"

namespace platform {
namespace {

constexpr uint32_t kEbmlHeader = 0x1A45DFA3;
constexpr uint32_t kSegment = 0x18538067;
constexpr uint32_t kCluster = 0x1F43B675;
constexpr uint32_t kCrc32 = 0xBF;
constexpr uint32_t kVoid = 0xEC;
// The elements a segment holds at its top level.
constexpr std::array<uint32_t, 10> kTopLevel = {kCluster,   0x114D9B74, 0x1549A966, 0x1654AE6B, 0x1C53BB6B,
                                                0x1941A469, 0x1043A770, 0x1254C367, kVoid,      kCrc32};
// A cluster's bytes are read this many at a time.
constexpr size_t kChunk = size_t{1} << 18;
// A packet this far past the walk was sought: the walk goes on from the
// cluster the cues put before it.
constexpr int64_t kFar = int64_t{16} << 20;

bool ReadAt(int fd, int64_t at, uint8_t* into, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = host::ReadAt(fd, into + done, size - done, at + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// An element's header at `at`: its ID (with the length marker, as the
// IDs are written) and its data's size; `unknown` for a size of all ones.
struct Header {
  uint32_t id = 0;
  int64_t data = 0;
  uint64_t size = 0;
  bool unknown = false;
};

bool ReadHeader(int fd, int64_t at, int64_t end, Header* header) {
  std::array<uint8_t, 12> bytes{};
  const auto available = static_cast<size_t>(std::min<int64_t>(end - at, bytes.size()));
  if (available < 2 || !ReadAt(fd, at, bytes.data(), available)) return false;
  // The ID: 1 to 4 bytes, as many as its first byte's leading zeros say.
  const int idLength = __builtin_clz(static_cast<unsigned>(bytes[0]) << 24 | 0x00FFFFFFu) + 1;
  if (bytes[0] == 0 || idLength > 4) return false;
  uint32_t id = 0;
  for (int i = 0; i < idLength; ++i) id = id << 8 | bytes[i];
  // The size: 1 to 8 bytes, without its length marker.
  const uint8_t first = bytes[idLength];
  if (first == 0) return false;
  const int sizeLength = __builtin_clz(static_cast<unsigned>(first) << 24 | 0x00FFFFFFu) + 1;
  if (static_cast<size_t>(idLength + sizeLength) > available) return false;
  uint64_t size = first & (0xFFu >> sizeLength);
  bool ones = size == (0xFFu >> sizeLength);
  for (int i = 1; i < sizeLength; ++i) {
    size = size << 8 | bytes[idLength + i];
    ones = ones && bytes[idLength + i] == 0xFF;
  }
  header->id = id;
  header->data = at + idLength + sizeLength;
  header->size = size;
  header->unknown = ones;
  return true;
}

}  // namespace

std::unique_ptr<MatroskaClusters> MatroskaClusters::Open(const std::string& path, AVStream* stream) {
  // A pipe is not opened: that waits for its writer.
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
  host::FileDescriptor file = host::OpenForReading(path);
  if (!file.Valid() || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
  const int64_t size = status.st_size;
  Header header;
  if (!ReadHeader(file.get(), 0, size, &header) || header.id != kEbmlHeader || header.unknown) return nullptr;
  int64_t at = header.data + static_cast<int64_t>(header.size);
  // Void elements may stand before the segment.
  while (ReadHeader(file.get(), at, size, &header) && header.id == kVoid && !header.unknown)
    at = header.data + static_cast<int64_t>(header.size);
  if (header.id != kSegment) return nullptr;
  std::unique_ptr<MatroskaClusters> clusters(new (std::nothrow)
                                                 MatroskaClusters(std::move(file), size, header.data, stream));
  return clusters;
}

MatroskaClusters::MatroskaClusters(host::FileDescriptor file, int64_t size, int64_t segmentData, AVStream* stream)
    : file_(std::move(file)), size_(size), next_(segmentData), stream_(stream) {}

void MatroskaClusters::JumpTowards(int64_t pos) {
  if (stream_ == nullptr || pos - next_ < kFar) return;
  // The last entry of the index (in the order of time, and so of place)
  // that starts at or before `pos`.
  int low = 0;
  int high = avformat_index_get_entries_count(stream_);
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (avformat_index_get_entry(stream_, middle)->pos <= pos) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == 0) return;
  const int64_t start = avformat_index_get_entry(stream_, low - 1)->pos;
  if (start - next_ < kFar || start > pos) return;
  // Only where a cluster's header is there: cues can be damaged too.
  Header header;
  if (!ReadHeader(file_.get(), start, size_, &header) || header.id != kCluster) return;
  next_ = start;
  walking_ = true;
}

bool MatroskaClusters::WalkOne() {
  Header header;
  if (!ReadHeader(file_.get(), next_, size_, &header) || header.unknown) return false;
  if (std::find(kTopLevel.begin(), kTopLevel.end(), header.id) == kTopLevel.end()) return false;
  if (header.size > static_cast<uint64_t>(INT64_MAX - header.data)) return false;
  Element element;
  element.id = header.id;
  element.start = next_;
  element.data = header.data;
  element.end = header.data + static_cast<int64_t>(header.size);
  elements_.push_back(element);
  next_ = element.end;
  return true;
}

bool MatroskaClusters::Damaged(int64_t pos) {
  if (pos < 0) return false;
  if (elements_.empty() || elements_.back().end <= pos) JumpTowards(pos);
  while (walking_ && (elements_.empty() || elements_.back().end <= pos)) walking_ = WalkOne();
  auto after = std::upper_bound(elements_.begin(), elements_.end(), pos,
                                [](int64_t at, const Element& element) { return at < element.start; });
  if (after == elements_.begin()) return false;
  Element& element = *(after - 1);
  if (element.id != kCluster || pos >= element.end) return false;
  if (element.check == Element::Check::kUnchecked)
    element.check = Verify(element) ? Element::Check::kWhole : Element::Check::kDamaged;
  return element.check == Element::Check::kDamaged;
}

bool MatroskaClusters::Verify(const Element& cluster) {
  // A cluster the file ends inside can't be checked.
  if (cluster.end > size_) return true;
  Header header;
  if (!ReadHeader(file_.get(), cluster.data, cluster.end, &header) || header.id != kCrc32 || header.size != 4)
    return true;
  std::array<uint8_t, 4> stored{};
  if (!ReadAt(file_.get(), header.data, stored.data(), stored.size())) return true;
  const uint32_t expected = static_cast<uint32_t>(stored[0]) | static_cast<uint32_t>(stored[1]) << 8 |
                            static_cast<uint32_t>(stored[2]) << 16 | static_cast<uint32_t>(stored[3]) << 24;
  std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[kChunk]);
  if (chunk == nullptr) return true;
  const AVCRC* table = av_crc_get_table(AV_CRC_32_IEEE_LE);
  uint32_t crc = UINT32_MAX;
  for (int64_t at = header.data + 4; at < cluster.end;) {
    const auto size = static_cast<size_t>(std::min<int64_t>(cluster.end - at, kChunk));
    // A read that fails is the demuxer's to tell of.
    if (!ReadAt(file_.get(), at, chunk.get(), size)) return true;
    crc = av_crc(table, crc, chunk.get(), size);
    at += static_cast<int64_t>(size);
  }
  return (crc ^ UINT32_MAX) == expected;
}

}  // namespace platform
