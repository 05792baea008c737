#pragma once

#include "media/media_types.h"

// Frees the format block (when its size is not 0) and releases pUnk,
// clearing both; other fields stay as they are.
void FreeMediaType(AM_MEDIA_TYPE& mt);

// A media type, zeroed to begin with, that is freed with FreeMediaType
// when its scope ends.
class MediaTypeHolder {
 public:
  MediaTypeHolder() = default;
  MediaTypeHolder(const MediaTypeHolder&) = delete;
  MediaTypeHolder& operator=(const MediaTypeHolder&) = delete;
  ~MediaTypeHolder() { FreeMediaType(mt_); }

  AM_MEDIA_TYPE* get() { return &mt_; }
  AM_MEDIA_TYPE& operator*() { return mt_; }
  AM_MEDIA_TYPE* operator->() { return &mt_; }

 private:
  AM_MEDIA_TYPE mt_{};
};
