/*
 * Allocates one block per string, holding the byte count, the characters and a terminator, and
 * hands out a pointer just past the count. SysFreeString and SysStringLen step back by the same
 * prefix, so they take only pointers made here, or null.
 */
#include "host/bstr.h"

#include <cstdlib>
#include <cwchar>
#include <limits>

namespace {

// The count sits in the four bytes in front of the characters.
constexpr size_t kPrefix = sizeof(uint32_t);
static_assert(kPrefix % alignof(OLECHAR) == 0);

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
  // Keeps prefix, characters and terminator within a 32-bit size: with a 4-byte OLECHAR the
  // longest string is 1073741821 characters.
  if (ui > (std::numeric_limits<uint32_t>::max() - kPrefix) / sizeof(OLECHAR) - 1) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + (size_t{ui} + 1) * sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  const uint32_t bytes = ui * static_cast<uint32_t>(sizeof(OLECHAR));
  std::memcpy(block, &bytes, kPrefix);
  BSTR text = reinterpret_cast<BSTR>(block + kPrefix);
  if (strIn != nullptr) {
    std::wmemcpy(text, strIn, ui);
  } else {
    std::wmemset(text, 0, ui);
  }
  text[ui] = 0;
  return text;
}

BSTR SysAllocString(const OLECHAR* psz) {
  if (psz == nullptr) return nullptr;
  return SysAllocStringLen(psz, static_cast<UINT>(std::wcslen(psz)));
}

void SysFreeString(BSTR bstrString) {
  if (bstrString != nullptr) std::free(reinterpret_cast<unsigned char*>(bstrString) - kPrefix);
}

UINT SysStringLen(BSTR pbstr) {
  if (pbstr == nullptr) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<unsigned char*>(pbstr) - kPrefix, kPrefix);
  return bytes / sizeof(OLECHAR);
}
