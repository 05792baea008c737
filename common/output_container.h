// Which video an assembly writes, from its output's name: the one table of
// containers that the job choice and the render step both read.
#pragma once

#include "host/com_base.h"

struct OutputContainer {
  const char* extension;  // lower case, with its dot
  // The type that SetOutputFileName takes for it, and that call's failure
  // text with it.
  const GUID* type;
  const char* setOutputText;
};

// The uncompressed AVI, for a name holding ".avi" or ending in it in any
// case; otherwise the container of the name's extension (any case); null
// when the name asks for none.
const OutputContainer* OutputContainerOf(LPCSTR output);

// Every container that an extension chooses, the AVI first.
const OutputContainer* OutputContainersBegin();
const OutputContainer* OutputContainersEnd();
