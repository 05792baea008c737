/*
 * Gives back what a media type owns and resets those fields, so that freeing it again does
 * nothing.
 */
#include "common/media_type.h"

#include "host/com_library.h"

void FreeMediaType(AM_MEDIA_TYPE& mt) {
  // The size decides, not the pointer: a block with size 0 is left in place.
  if (mt.cbFormat != 0) {
    CoTaskMemFree(mt.pbFormat);
    mt.cbFormat = 0;
    mt.pbFormat = nullptr;
  }
  if (mt.pUnk != nullptr) {
    mt.pUnk->Release();
    mt.pUnk = nullptr;
  }
}
