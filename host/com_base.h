// The COM core of this host: the platform's integer types, status codes,
// GUIDs and IUnknown. `long` is 64 bits on Linux, so every type that the
// platform defines as 32 bits is a fixed-width typedef here.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

typedef int32_t HRESULT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int32_t BOOL;
typedef int64_t LONGLONG;
typedef int64_t REFERENCE_TIME;
typedef intptr_t LONG_PTR;
typedef char CHAR;
typedef wchar_t WCHAR;
typedef WCHAR OLECHAR;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR* LPWSTR;
typedef const OLECHAR* LPCOLESTR;
typedef OLECHAR* LPOLESTR;
typedef float FLOAT;
typedef void* HANDLE;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

// Status codes, as the platform numbers them.
constexpr HRESULT MAKE_HRESULT_CODE(uint32_t value) { return static_cast<HRESULT>(value); }
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MAKE_HRESULT_CODE(0x80004001u);
constexpr HRESULT E_NOINTERFACE = MAKE_HRESULT_CODE(0x80004002u);
constexpr HRESULT E_POINTER = MAKE_HRESULT_CODE(0x80004003u);
constexpr HRESULT E_ABORT = MAKE_HRESULT_CODE(0x80004004u);
constexpr HRESULT E_FAIL = MAKE_HRESULT_CODE(0x80004005u);
constexpr HRESULT E_UNEXPECTED = MAKE_HRESULT_CODE(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = MAKE_HRESULT_CODE(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MAKE_HRESULT_CODE(0x80070057u);
constexpr HRESULT REGDB_E_CLASSNOTREG = MAKE_HRESULT_CODE(0x80040154u);
constexpr HRESULT CLASS_E_NOAGGREGATION = MAKE_HRESULT_CODE(0x80040110u);
constexpr HRESULT CO_E_NOTINITIALIZED = MAKE_HRESULT_CODE(0x800401F0u);

// Win32 error codes that the host maps errno values to.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_HANDLE_DISK_FULL = 39;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
// The file pointer cannot be set on the specified device or file.
constexpr DWORD ERROR_SEEK_ON_DEVICE = 132;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
constexpr DWORD ERROR_CANCELLED = 1223;
// The name of the file cannot be resolved by the system.
constexpr DWORD ERROR_CANT_RESOLVE_FILENAME = 1921;
constexpr DWORD ERROR_FILE_CORRUPT = 1392;

constexpr HRESULT HRESULT_FROM_WIN32(DWORD error) {
  return static_cast<HRESULT>(error) <= 0 ? static_cast<HRESULT>(error)
                                          : static_cast<HRESULT>((error & 0x0000FFFFu) | (7u << 16) | 0x80000000u);
}

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

extern const IID IID_IUnknown;  // {00000000-0000-0000-C000-000000000046}

// Slots as published: QueryInterface, AddRef, Release.
struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

// The identifier of an interface and the interface it extends, declared
// beside it with DECLARE_INTERFACE_ID; the host's QueryInterface answers
// each identifier along that line.
template <class Interface>
struct InterfaceId;

template <>
struct InterfaceId<IUnknown> {
  using Extends = void;
  static constexpr const IID& value = IID_IUnknown;
};

#define DECLARE_INTERFACE_ID(Interface, Base, iid)                                   \
  template <>                                                                        \
  struct InterfaceId<Interface> {                                                    \
    static_assert(std::is_base_of_v<Base, Interface>, #Interface " extends " #Base); \
    using Extends = Base;                                                            \
    static constexpr const IID& value = iid;                                         \
  }
