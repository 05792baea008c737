/*
 * Turns the extension of a name pattern into a picture format, and the format into the container
 * GUID that its encoder is created for. CheckPictureFormat joins both steps for callers and is the
 * one function here that prints. ContainerOf gives null for BMP and for a refused format alike, so
 * the refusal has to be tested on the format before the container is looked up.
 */
#include "extract/picture_format.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "media/identifiers.h"

namespace {

// The extension of the last component, or null without one.
const char* ExtensionOf(LPCSTR pattern) {
  const char* component = pattern;
  for (const char* p = pattern; *p != '\0'; ++p) {
    // Starting again at each separator keeps a dot in a folder's name from counting: "out.png/f%d"
    // leaves the component "f%d", which has no extension.
    if (*p == '/' || *p == '\\') component = p + 1;
  }
  const char* dot = std::strrchr(component, '.');
  // The last dot decides, so "f.png.bmp" gives "bmp". A name that ends in a dot gives an empty
  // text, not null, and falls through both tables to BMP.
  return dot == nullptr ? nullptr : dot + 1;
}

// Picture formats that other programs write and Kadro does not: a name
// that asks for one of them is a mistake to point out, not a BMP to write.
const char* const kRefused[] = {
    "gif", "avif", "heic", "heif", "jxl", "jp2",  "j2k", "jpx", "jpf", "jpe",  "jfif", "jxr", "wdp", "hdp",
    "exr", "hdr",  "dpx",  "cin",  "pgm", "pbm",  "pnm", "pam", "pfm", "ico",  "cur",  "psd", "xcf", "svg",
    "pcx", "sgi",  "ras",  "xbm",  "xpm", "apng", "mng", "qoi", "bpg", "flif", "dng",  "raw",
};

}  // namespace

PictureFormat PictureFormatOf(LPCSTR pattern) {
  static const struct {
    const char* extension;
    PictureFormat format;
  } kWritten[] = {
      {"bmp", PictureFormat::kBmp},   {"dib", PictureFormat::kBmp},   {"png", PictureFormat::kPng},
      {"tif", PictureFormat::kTiff},  {"tiff", PictureFormat::kTiff}, {"jpg", PictureFormat::kJpeg},
      {"jpeg", PictureFormat::kJpeg}, {"webp", PictureFormat::kWebp}, {"tga", PictureFormat::kTga},
      {"ppm", PictureFormat::kPpm},
  };
  const char* extension = pattern == nullptr ? nullptr : ExtensionOf(pattern);
  if (extension == nullptr) return PictureFormat::kBmp;
  for (const auto& entry : kWritten) {
    if (strcasecmp(extension, entry.extension) == 0) return entry.format;
  }
  for (const char* refused : kRefused) {
    if (strcasecmp(extension, refused) == 0) return PictureFormat::kRefused;
  }
  // An extension in neither table is taken as part of the name: "frame.%d" has the extension "%d"
  // and is written as BMP.
  return PictureFormat::kBmp;
}

const GUID* ContainerOf(PictureFormat format) {
  switch (format) {
    case PictureFormat::kPng: return &GUID_ContainerFormatPng;
    case PictureFormat::kTiff: return &GUID_ContainerFormatTiff;
    case PictureFormat::kJpeg: return &GUID_ContainerFormatJpeg;
    case PictureFormat::kWebp: return &GUID_KadroContainerFormatWebp;
    case PictureFormat::kTga: return &GUID_KadroContainerFormatTga;
    case PictureFormat::kPpm: return &GUID_KadroContainerFormatPpm;
    case PictureFormat::kBmp:
    case PictureFormat::kRefused: break;
  }
  return nullptr;
}

bool TakesQuality(const GUID* container) {
  return container != nullptr &&
         (*container == GUID_ContainerFormatJpeg || *container == GUID_KadroContainerFormatWebp);
}

HRESULT CheckPictureFormat(LPCSTR pattern, const GUID** container) {
  const PictureFormat format = PictureFormatOf(pattern);
  if (format == PictureFormat::kRefused) {
    // ExtensionOf can't be null here, since kRefused comes from an extension that matched the
    // table. *container is left untouched on this path.
    std::printf(
        "Kadro doesn't write .%s files; it writes frames as BMP (.bmp, .dib), PNG (.png), TIFF (.tif, .tiff), "
        "JPEG (.jpg, .jpeg), WebP (.webp), TGA (.tga) or PPM (.ppm).\r\n",
        ExtensionOf(pattern));
    return E_INVALIDARG;
  }
  *container = ContainerOf(format);
  return S_OK;
}
