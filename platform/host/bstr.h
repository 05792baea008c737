// OLE Automation strings: a 32-bit byte count in front of the characters,
// the pointer at the first character, always NUL-terminated.
#pragma once

#include "platform/host/com_base.h"

typedef OLECHAR* BSTR;

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui);
BSTR SysAllocString(const OLECHAR* psz);
void SysFreeString(BSTR bstrString);
UINT SysStringLen(BSTR pbstr);
