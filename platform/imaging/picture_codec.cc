/*
 * Finds the codec of a container by a linear search of a fixed table, and answers what a codec
 * takes by naming those that qualify. A codec that a predicate doesn't name gets false.
 */
#include "platform/imaging/picture_codec.h"

#include "media/identifiers.h"

namespace platform {

bool PictureCodecOf(REFGUID container, PictureCodec* codec) {
  static const struct {
    const GUID& container;
    PictureCodec codec;
  } kCodecs[] = {
      {GUID_ContainerFormatPng, PictureCodec::kPng},      {GUID_ContainerFormatTiff, PictureCodec::kTiff},
      {GUID_ContainerFormatJpeg, PictureCodec::kJpeg},    {GUID_KadroContainerFormatWebp, PictureCodec::kWebp},
      {GUID_KadroContainerFormatTga, PictureCodec::kTga}, {GUID_KadroContainerFormatPpm, PictureCodec::kPpm},
  };
  for (const auto& entry : kCodecs) {
    if (entry.container == container) {
      *codec = entry.codec;
      return true;
    }
  }
  // `codec` is left untouched here, so callers must check the result before reading it.
  return false;
}

bool KeepsDeepPixels(PictureCodec codec) { return codec == PictureCodec::kPng || codec == PictureCodec::kTiff; }

bool TakesPlanes(PictureCodec codec) { return codec == PictureCodec::kJpeg || codec == PictureCodec::kWebp; }

// Decides whether EncoderOptions::Write accepts ImageQuality: for kPng it is refused.
bool TakesQuality(PictureCodec codec) { return codec == PictureCodec::kJpeg || codec == PictureCodec::kWebp; }

bool TakesRgb(PictureCodec codec) {
  return codec == PictureCodec::kPng || codec == PictureCodec::kTiff || codec == PictureCodec::kPpm;
}

}  // namespace platform
