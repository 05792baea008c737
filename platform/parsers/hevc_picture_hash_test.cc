#include "platform/parsers/hevc_picture_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "testing/joined_bytes.h"

namespace {

using fake::Bytes;
using fake::Join;

// A picture hash message of `kind` (0 MD5, 1 CRC, 2 checksum), its hashes
// all 0x11.
Bytes HashMessage(uint8_t kind) {
  Bytes message = {0x84, 49, kind};
  message.resize(message.size() + 48, 0x11);
  return message;
}

// An SEI unit (40: suffix, 39: prefix) of the messages, with its stop bit.
Bytes Sei(int type, const Bytes& messages) { return Join({{static_cast<uint8_t>(type << 1), 0x01}, messages, {0x80}}); }

const Bytes kStart = {0x00, 0x00, 0x01};
// A slice of a trailing picture (type 1).
const Bytes kSlice = {0x02, 0x01, 0xd0, 0x2f, 0x11, 0x22};

Bytes Sized(const Bytes& unit) {
  return Join({{0, 0, static_cast<uint8_t>(unit.size() >> 8), static_cast<uint8_t>(unit.size())}, unit});
}

TEST(HevcPictureHashTest, FindsTheMd5OfAPicture) {
  // A message before the hash, whose payload holds bytes that Annex B
  // escapes: 00 00 03 00 is 00 00 00.
  const Bytes other = {0x05, 6, 0x00, 0x00, 0x03, 0x00, 0x01, 0x02, 0x03};
  const struct {
    const char* name;
    Bytes data;
    int lengthSize;
    bool carries;
  } cases[] = {
      {"Annex B, suffix SEI", Join({kStart, kSlice, kStart, Sei(40, HashMessage(0))}), 0, true},
      {"Annex B, prefix SEI, four-byte start code", Join({{0}, kStart, Sei(39, HashMessage(0)), kStart, kSlice}), 0,
       true},
      {"CRC", Join({kStart, kSlice, kStart, Sei(40, HashMessage(1))}), 0, false},
      {"checksum", Join({kStart, kSlice, kStart, Sei(40, HashMessage(2))}), 0, false},
      {"after another message", Join({kStart, kSlice, kStart, Sei(40, Join({other, HashMessage(0)}))}), 0, true},
      {"no SEI", Join({kStart, kSlice}), 0, false},
      {"sized units", Join({Sized(kSlice), Sized(Sei(40, HashMessage(0)))}), 4, true},
      {"sized units, no hash", Join({Sized(kSlice), Sized(Sei(40, other))}), 4, false},
      // A size past the packet's end: nothing after it is read.
      {"size too large", Join({{0, 0, 9, 0}, kSlice, Sized(Sei(40, HashMessage(0)))}), 4, false},
      {"message cut short", Join({kStart, kSlice, kStart, {0x50, 0x01, 0xff}}), 0, false},
      {"empty", {}, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.carries, platform::CarriesPictureMd5(c.data.data(), c.data.size(), c.lengthSize)) << c.name;
  }
}

TEST(HevcPictureHashTest, TellsHowUnitsAreSized) {
  Bytes record(23, 0);
  record[0] = 1;
  record[21] = 0xfc | 3;
  EXPECT_EQ(4, platform::UnitLengthSize(record.data(), record.size()));
  record[21] = 0xfc | 1;
  EXPECT_EQ(2, platform::UnitLengthSize(record.data(), record.size()));
  // Annex B parameter sets, a record cut short, none.
  const Bytes annexB = Join({kStart, {0x40, 0x01, 0x0c}, Bytes(20, 0x11)});
  EXPECT_EQ(0, platform::UnitLengthSize(annexB.data(), annexB.size()));
  EXPECT_EQ(0, platform::UnitLengthSize(record.data(), 22));
  EXPECT_EQ(0, platform::UnitLengthSize(nullptr, 0));
}

}  // namespace
