/*
 * Turns the records of written frames into CSV or JSON text and writes it as one file.
 * WriteManifest sorts its entries, lets the name's ending pick the format, has ManifestText build
 * the whole text in memory and hands it to WriteFrameFile in one part. Both formats share the
 * formatting of times and differ in quoting and in how a missing time is shown.
 */
#include "extract/manifest.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <limits>

#include "extract/frame_file.h"

namespace {

// Seconds to the microsecond from 100 ns units, rounded half away from 0.
std::string Seconds(LONGLONG units) {
  // Division drops the fraction towards 0, so a negative value is rounded as its positive mirror:
  // -15 gives -((15 + 5) / 10) = -2.
  const LONGLONG micro = units >= 0 ? (units + 5) / 10 : -((-units + 5) / 10);
  // The sign is printed apart, since -2 / 1000000 is 0 and would lose it. It is taken after
  // rounding, so -4 units give "0.000000" without a minus.
  const LONGLONG magnitude = micro < 0 ? -micro : micro;
  char text[48];
  std::snprintf(text, sizeof text, "%s%" PRId64 ".%06" PRId64, micro < 0 ? "-" : "",
                static_cast<int64_t>(magnitude / 1000000), static_cast<int64_t>(magnitude % 1000000));
  return text;
}

std::string CsvField(const std::string& text) {
  // Only these characters need quotes; other text stays bare. Inside quotes a quote is doubled: a
  // "b", c becomes "a ""b"", c".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters.
    // As they are, they go through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

}  // namespace

bool IsJsonManifest(const std::string& name) {
  constexpr char kJson[] = ".json";
  const size_t length = sizeof kJson - 1;
  if (name.size() < length) return false;
  for (size_t i = 0; i < length; ++i) {
    // The cast is needed because tolower is undefined for negative values other than EOF.
    if (std::tolower(static_cast<unsigned char>(name[name.size() - length + i])) != kJson[i]) return false;
  }
  return true;
}

std::string ManifestText(const std::vector<ManifestEntry>& entries, bool json) {
  const auto seconds = [](const std::optional<LONGLONG>& units, const char* none) {
    return units ? Seconds(*units) : std::string(none);
  };
  std::string text;
  if (!json) {
    // RFC 4180: a header, and records that end in CR LF.
    text = "file,frame,time,stream_time,key,damaged\r\n";
    for (const ManifestEntry& e : entries) {
      text += CsvField(e.file) + "," + std::to_string(e.frame) + "," + seconds(e.time, "") + "," +
              seconds(e.streamTime, "") + "," + (e.key ? "1" : "0") + "," + (e.damaged ? "1" : "0") + "\r\n";
    }
    return text;
  }
  text = "[";
  for (size_t i = 0; i < entries.size(); ++i) {
    const ManifestEntry& e = entries[i];
    // The comma goes before each record but the first, so none trails the last one, which JSON
    // forbids.
    text += std::string(i == 0 ? "\n" : ",\n") + "  {\"file\": " + JsonString(e.file) +
            ", \"frame\": " + std::to_string(e.frame) + ", \"time\": " + seconds(e.time, "null") +
            ", \"stream_time\": " + seconds(e.streamTime, "null") + ", \"key\": " + (e.key ? "1" : "0") +
            ", \"damaged\": " + (e.damaged ? "1" : "0") + "}";
  }
  return text + (entries.empty() ? "]\n" : "\n]\n");
}

HRESULT WriteManifest(LPCSTR name, std::vector<ManifestEntry> entries) {
  // The writers finish in any order, so the entries may arrive unsorted. They are this function's
  // own copy; the caller's order stays.
  std::sort(entries.begin(), entries.end(),
            [](const ManifestEntry& a, const ManifestEntry& b) { return a.frame < b.frame; });
  const std::string text = ManifestText(entries, IsJsonManifest(name));
  // The part's size is a DWORD, and the cast below would cut a longer text short.
  if (text.size() > std::numeric_limits<DWORD>::max()) return E_OUTOFMEMORY;
  const FilePart part = {text.data(), static_cast<DWORD>(text.size())};
  return WriteFrameFile(name, &part, 1);
}
