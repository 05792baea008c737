// A frame's file, written whole or not at all: it appears under its name
// only once every byte is in it. Every picture format goes through here.
#pragma once

#include <cstddef>

#include "host/com_base.h"

struct FilePart {
  const void* bytes;
  DWORD size;
};

// Creates (or replaces) the file with the parts, in order, as a transacted
// file (host/transacted_file.h): it takes its name when complete, and
// nothing is left when it cannot be written whole. Safe on several threads
// at once. The host error is returned as an HRESULT; a folder that isn't
// there is named in the error information.
HRESULT WriteFrameFile(LPCSTR fileName, const FilePart* parts, size_t count);

// True for a failure that the next frame file would meet too: its folder
// is missing, the disk or quota is full, the file is over the size limit,
// the file system is read-only, the name is longer than it takes (the
// next names are as long or longer), no descriptor is left.
bool IsLastingWriteFailure(HRESULT hr);
