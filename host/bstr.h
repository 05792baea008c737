// OLE Automation strings: a 32-bit byte count in front of the characters,
// the pointer at the first character, always NUL-terminated.
#pragma once

#include <utility>

#include "host/com_base.h"

typedef OLECHAR* BSTR;

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui);
void SysFreeString(BSTR bstrString);
// The program makes its strings with SysAllocStringLen; these two serve the
// tests of the platform and the jobs, which make names and check lengths
// the way a caller of the platform does.
BSTR SysAllocString(const OLECHAR* psz);
UINT SysStringLen(BSTR pbstr);

// Owns one BSTR and frees it when its scope ends.
class BstrHolder {
 public:
  BstrHolder() = default;
  // Takes over `text`, which may be null.
  explicit BstrHolder(BSTR text) : text_(text) {}
  BstrHolder(const BstrHolder&) = delete;
  BstrHolder& operator=(const BstrHolder&) = delete;
  ~BstrHolder() { SysFreeString(text_); }

  BSTR get() const { return text_; }
  // Frees what is held first, then gives the slot for an out parameter.
  BSTR* put() {
    SysFreeString(std::exchange(text_, nullptr));
    return &text_;
  }

 private:
  BSTR text_ = nullptr;
};
