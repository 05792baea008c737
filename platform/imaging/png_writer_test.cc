// PNG's row filter, whose sixteen-at-a-time form must give the Paeth
// predictor's own differences for every three bytes it can meet: a wrong
// difference is a wrong pixel in every reader.
#include "platform/imaging/png_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace platform {
namespace {

// The Paeth predictor computed the plain way, one byte at a time, to check the filter's sixteen-at-a-time form against.
int Predict(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

TEST(PngFilter, PaethGivesThePredictorsDifferencesForEveryThreeBytes) {
  // Pixels of 16 bytes: byte k of the second pixel has on its left a, above
  // it b and above left c + k, and every (a, b, c) comes once. A row of 35
  // bytes leaves three after the block of sixteen, as 8-bit RGB rows do.
  constexpr size_t kBpp = 16;
  constexpr size_t kRow = 35;
  std::vector<BYTE> row(kRow), above(kRow), out(kRow);
  size_t wrong = 0;
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      for (int c = 0; c < 256; c += 16) {
        for (size_t k = 0; k < kRow; ++k) {
          row[k] = BYTE(k < kBpp ? a : a * 7 + b * 3 + int(k));
          above[k] = BYTE(k < kBpp ? c + int(k) : b);
        }
        FilterPaeth(row.data(), above.data(), kRow, kBpp, out.data());
        for (size_t k = 0; k < kBpp; ++k) wrong += out[k] != BYTE(row[k] - above[k]);
        for (size_t k = kBpp; k < kRow; ++k)
          wrong += out[k] != BYTE(row[k] - Predict(row[k - kBpp], above[k], above[k - kBpp]));
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace platform
