// The stream that a picture encoder writes a frame's file into: bytes in
// memory, so that the file reaches the disk through WriteFrameFile like
// every other frame file, whole or not at all.
#pragma once

#include <vector>

#include "media/imaging.h"

// Lives in the writer's own frame and counts no references, as the
// encoders that hold it are released before it goes.
class MemoryStream final : public IStream {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;

  const std::vector<BYTE>& Bytes() const { return bytes_; }

 private:
  std::vector<BYTE> bytes_;
};
