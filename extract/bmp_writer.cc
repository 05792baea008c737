/*
 * Builds both BMP headers in local buffers and hands them, with the caller's pixels uncopied, to
 * WriteFrameFile as three parts in file order. A negative length is refused first, because as a
 * DWORD it would become a huge size.
 */
#include "extract/bmp_writer.h"

#include "extract/frame_file.h"

namespace {

// Little-endian fields, whatever the byte order of the host.
void Put16(BYTE* at, uint32_t value) {
  at[0] = static_cast<BYTE>(value);
  at[1] = static_cast<BYTE>(value >> 8);
}

void Put32(BYTE* at, uint32_t value) {
  Put16(at, value);
  Put16(at + 2, value >> 16);
}

}  // namespace

HRESULT WriteBitmapFile(LPCSTR fileName, LONG width, LONG height, DWORD bitCount, const BYTE* pixels, LONG length) {
  if (length < 0) return HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER);
  const auto size = static_cast<DWORD>(length);

  BYTE fileHeader[14] = {};
  Put16(fileHeader + 0, 0x4D42);  // "BM"
  Put32(fileHeader + 2, size + kBitmapHeadersSize);
  Put32(fileHeader + 10, kBitmapHeadersSize);

  BYTE infoHeader[40] = {};
  Put32(infoHeader + 0, sizeof infoHeader);
  Put32(infoHeader + 4, static_cast<uint32_t>(width));
  // The sign survives as two's complement: -2 is stored as FE FF FF FF.
  Put32(infoHeader + 8, static_cast<uint32_t>(height));
  Put16(infoHeader + 12, 1);
  Put16(infoHeader + 14, bitCount & 0xFFFFu);

  const FilePart parts[] = {{fileHeader, sizeof fileHeader}, {infoHeader, sizeof infoHeader}, {pixels, size}};
  return WriteFrameFile(fileName, parts, 3);
}
