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
// there, or that the user may not write to, is named in the error
// information.
HRESULT WriteFrameFile(LPCSTR fileName, const FilePart* parts, size_t count);

// True for a failure that the next frame file would meet too: its folder
// is missing, or the user may not write to it, the disk or quota is full,
// the file is over the size limit, the file system is read-only, the name
// is longer than it takes (the next names are as long or longer), no
// descriptor is left. Access denied with a folder or a file that the user
// may not replace in the way of `fileName` is that name's alone.
bool IsLastingWriteFailure(HRESULT hr, LPCSTR fileName);
