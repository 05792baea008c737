#include "platform/mux/video_rate.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace platform {

AVRational VideoRate(double fps) {
  if (!std::isfinite(fps) || fps <= 0.0) return {0, 0};
  for (const int base : {24, 30, 60, 120}) {
    if (std::fabs(fps - base * 1000.0 / 1001.0) < 0.001) return {base * 1000, 1001};
  }
  // The shortest text that reads back as the same double is the decimal
  // the user wrote, whatever binary fraction atof made of it.
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof(text), fps, std::chars_format::fixed);
  if (error == std::errc()) {
    const std::string_view digits(text, static_cast<size_t>(end - text));
    int64_t num = 0;
    int64_t den = 1;
    bool fraction = false;
    bool fits = true;
    for (const char c : digits) {
      if (c == '.') {
        fraction = true;
        continue;
      }
      num = num * 10 + (c - '0');
      if (fraction) den *= 10;
      if (num > INT_MAX || den > INT_MAX) fits = false;
      if (!fits) break;
    }
    if (fits) {
      AVRational rate;
      av_reduce(&rate.num, &rate.den, num, den, INT_MAX);
      return rate;
    }
  }
  return av_d2q(fps, INT_MAX);
}

}  // namespace platform
