// The manifest of an extraction (-manifest FILE): one record per frame file
// written, in frame order, as CSV (RFC 4180) or as a JSON array of objects,
// by the name's extension. It is written as a frame file is: it appears
// under its name only when complete.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/com_base.h"

struct ManifestEntry {
  std::string file;  // the name as written
  LONG frame = 0;
  // From the video's first frame, and the container's own timestamp, in
  // 100 ns units; none where the platform gives none.
  std::optional<REFERENCE_TIME> time;
  std::optional<LONGLONG> streamTime;
  bool key = false;
  bool damaged = false;
};

// Whether `name` asks for JSON (".json" in any case) rather than CSV.
bool IsJsonManifest(const std::string& name);

// The manifest's text, for entries already in frame order. Times are in
// seconds to the microsecond; a missing one is an empty CSV field or null.
std::string ManifestText(const std::vector<ManifestEntry>& entries, bool json);

// Writes `entries`, put in frame order, to the file `name`: the host error
// as an HRESULT when it could not be written whole.
HRESULT WriteManifest(LPCSTR name, std::vector<ManifestEntry> entries);
