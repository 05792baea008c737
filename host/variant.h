// OLE Automation's tagged value, as far as the program passes one: the
// type tag and the members in use.
#pragma once

#include "host/com_base.h"

typedef WORD VARTYPE;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R4 = 4;
constexpr VARTYPE VT_UI4 = 19;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    ULONG ulVal;
    FLOAT fltVal;
  };
};
