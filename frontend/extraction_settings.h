// The settings that only an extraction takes (-time, -manifest), read from
// the command line's texts and checked before any work.
#pragma once

#include "extract/extract_frames.h"
#include "frontend/options.h"

// For an extraction: S_OK with *options filled, or E_INVALIDARG after a
// line that says why: a -time value that is no number of seconds from 0
// up, -time with -range, a manifest named neither .csv nor .json or in a
// folder that doesn't exist.
HRESULT ReadExtractionSettings(const RunSettings& settings, ExtractionOptions* options);

// For the other jobs: E_INVALIDARG after a line when the command line
// holds an option that only an extraction takes.
HRESULT RefuseExtractionSettings(const RunSettings& settings);

// E_INVALIDARG after a line quoting -framerate's text when it doesn't
// begin with a number (the rate reads as 0 then); else S_OK, and a rate
// that reads as no usable number is the job's to refuse.
HRESULT CheckRateText(const RunSettings& settings);
