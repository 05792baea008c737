// Narrow strings in the ANSI code page to the platform's wide strings. Any
// bytes convert, also those that are no text in the code page: the
// platform's conversion keeps names as bytes, and back.
#pragma once

#include <memory>

#include "host/win32.h"

// A wide copy of a narrow string that lives until the end of the full
// expression that made it (pass it straight to the call that takes it).
// It is empty when the conversion fails, and null for a null input.
class T2W {
 public:
  explicit T2W(LPCSTR narrow);
  operator WCHAR*() const { return wide_.get(); }

 private:
  std::unique_ptr<WCHAR[]> wide_;
};

// A newly allocated BSTR of the same characters, or null when the
// allocation fails or the input is null. The caller frees it.
BSTR T2BSTR(LPCSTR narrow);
