// One frame as a picture file in a format other than BMP: the Imaging
// Component's encoder for the container reads the sample as a bitmap
// source and encodes it into memory, and the file is written through
// WriteFrameFile, so that it appears under its name only when complete.
#pragma once

#include "host/interface_holder.h"
#include "media/filter_graph.h"
#include "media/imaging.h"

// Safe to call from several threads at once: each call has an encoder of
// its own. The sample is let go as soon as the encoder has read it, before
// the encoding and the write, so that its allocator can hand it to the next
// frame meanwhile. S_FALSE when the sample's frame was decoded from damaged
// data; the sample's failure for a frame that damaged data lost. A quality
// of 1 to 100 goes to the encoder as its ImageQuality option (quality /
// 100); with 0 the encoder is given no options.
HRESULT WritePictureFile(IWICImagingFactory* pFactory, REFGUID container, LONG quality, LPCSTR fileName,
                         InterfaceHolder<IMediaSample> sample);
