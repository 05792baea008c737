// Text in the "ANSI code page": on this host that is the user's locale
// (LC_CTYPE), converted through the C library's multibyte functions.
#pragma once

#include <string>

#include "host/com_base.h"

constexpr UINT CP_ACP = 0;

// As published: cbMultiByte -1 reads up to and including the NUL; a
// cchWideChar of 0 asks for the size needed. Returns the characters
// written, or 0 with the last error set. Names are bytes: a byte that is no
// character of the locale becomes one of U+DC00..U+DCFF, which
// WideCharToMultiByte turns back into that byte, so any narrow text comes
// back unchanged.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar);
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCSTR lpDefaultChar, BOOL* lpUsedDefaultChar);
int lstrlenA(LPCSTR lpString);

namespace host {

// Sets LC_CTYPE from the environment. The bare "C" locale knows no bytes
// above 127, so there the host takes C.UTF-8, as today's tools do.
void UseUserLocale();

// A narrow text, NULs included, in wide characters (at most one per byte).
void NarrowToWide(const std::string& narrow, std::wstring* wide);

// A wide string (NUL-terminated, as BSTRs and wide names are) as the file
// name that the C library opens; "\" becomes "/". False when a character
// has no multibyte form.
bool WideToPath(LPCWSTR wide, std::string* path);
// A narrow name as a file-system path: "\" becomes "/".
std::string NarrowToPath(LPCSTR name);

}  // namespace host
