/*
 * Checks a list of options against the codec and keeps the resulting quality for the encoder to
 * read. A private interface identifier leads from a bare IUnknown back to the object itself.
 */
#include "platform/imaging/encoder_options.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace platform {
namespace {

// The host's own identifier, answered only by its encoder options.
const IID IID_IHostEncoderOptions = {0x6b61d202, 0x0a1b, 0x4c2e, {0x9a, 0x10, 0x4b, 0x61, 0x64, 0x72, 0x6f, 0x0b}};

}  // namespace

EncoderOptions* EncoderOptions::From(IUnknown* unknown) {
  return host::HostObjectBehind<EncoderOptions>(unknown, IID_IHostEncoderOptions);
}

void* EncoderOptions::FindInterface(REFIID riid) {
  if (riid == IID_IHostEncoderOptions) return this;
  return ListedInterface(riid);
}

HRESULT EncoderOptions::Write(ULONG cProperties, PROPBAG2* pPropBag, VARIANT* pvarValue) {
  if (cProperties > 0 && (pPropBag == nullptr || pvarValue == nullptr)) return E_INVALIDARG;
  // Works on a copy, so a refusal later in the list leaves quality_ alone; of a repeated option
  // the last value counts.
  int quality = quality_;
  for (ULONG i = 0; i < cProperties; ++i) {
    const bool named = pPropBag[i].pstrName != nullptr && std::wcscmp(pPropBag[i].pstrName, L"ImageQuality") == 0;
    if (!named || !TakesQuality(codec_) || pvarValue[i].vt != VT_R4) return E_INVALIDARG;
    const float value = pvarValue[i].fltVal;
    // Negated so that NaN, which fails both comparisons, is refused too.
    if (!(value >= 0.0f && value <= 1.0f)) return E_INVALIDARG;
    // 0.004 rounds to 0 and is raised to 1, as 0 means unwritten.
    quality = std::max(1, static_cast<int>(std::lround(value * 100.0f)));
  }
  quality_ = quality;
  return S_OK;
}

}  // namespace platform
