// An IUnknown that reports its references and its deletion, for tests of
// code that must release what it holds.
#pragma once

#include "host/com_object.h"

namespace kadro_test {

class CountedUnknown : public host::ComObject<CountedUnknown, IUnknown> {
 public:
  // Starts with one reference; `*deleted` turns true when the last goes.
  explicit CountedUnknown(bool* deleted) : deleted_(deleted) { *deleted_ = false; }
  ~CountedUnknown() override { *deleted_ = true; }

  // The references left, read by taking and giving back one.
  ULONG References() {
    AddRef();
    return Release();
  }

 private:
  bool* deleted_;
};

}  // namespace kadro_test
