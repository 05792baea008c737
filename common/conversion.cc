/*
 * Converts ANSI strings in two ways: T2W sizes its buffer from the narrow length, while T2BSTR
 * asks the platform for the size first.
 */
#include "common/conversion.h"

T2W::T2W(LPCSTR narrow) {
  if (narrow == nullptr) return;
  const int length = lstrlenA(narrow);
  // One wide character for each narrow byte, plus the terminator.
  wide_ = std::make_unique<WCHAR[]>(static_cast<size_t>(length) + 1);
  wide_[0] = 0;
  if (MultiByteToWideChar(CP_ACP, 0, narrow, -1, wide_.get(), length + 1) == 0) wide_[0] = 0;
}

BSTR T2BSTR(LPCSTR narrow) {
  if (narrow == nullptr) return nullptr;
  const int needed = MultiByteToWideChar(CP_ACP, 0, narrow, -1, nullptr, 0);
  if (needed <= 0) return SysAllocStringLen(nullptr, 0);
  // The measured size includes the terminator, which SysAllocStringLen adds by itself: "abc"
  // measures 4 and is allocated with length 3.
  BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(needed - 1));
  if (text == nullptr) return nullptr;
  MultiByteToWideChar(CP_ACP, 0, narrow, -1, text, needed);
  return text;
}
