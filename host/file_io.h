// Win32 file calls over POSIX: the files written by the frame writer. "\" is
// taken as a separator wherever a name reaches the file system, so command
// lines written for Windows keep working.
#pragma once

#include <string>

#include "host/com_base.h"

constexpr DWORD MAX_PATH = 260;
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_DEVICE = 0x40;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x1;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;

// Taken for a folder, which this host opens whatever the flag.
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000u;

// Opening a file that the media services are reading, for writing or with
// a share mode that keeps readers out, fails with ERROR_SHARING_VIOLATION.
// A file that can't be created because its folder is missing fails with
// ERROR_PATH_NOT_FOUND.
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, void* lpSecurityAttributes,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// Writes until all bytes are out or a write fails.
BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite, DWORD* lpNumberOfBytesWritten,
               void* lpOverlapped);
BOOL CloseHandle(HANDLE hObject);
// Puts what was written to the file on the disk; for a folder's handle,
// what was written to every file of its file system, as a volume's handle
// does.
BOOL FlushFileBuffers(HANDLE hFile);
BOOL DeleteFileA(LPCSTR lpFileName);
// FILE_ATTRIBUTE_DIRECTORY for a folder, FILE_ATTRIBUTE_READONLY for a file
// that the user may not write, FILE_ATTRIBUTE_DEVICE for a device, a pipe
// or a socket, FILE_ATTRIBUTE_NORMAL for any other file;
// INVALID_FILE_ATTRIBUTES, with the error, when nothing is there.
DWORD GetFileAttributesA(LPCSTR lpFileName);
// Renames a file in one step, within its file system. This host takes
// MOVEFILE_REPLACE_EXISTING alone: a file of the new name is replaced, when
// it is a plain file (a folder or a device fails with ERROR_ACCESS_DENIED)
// that the media services are not reading (ERROR_SHARING_VIOLATION).
BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);

namespace host {

// A handle of its own to the open file `fd`, that WriteFile writes and
// CloseHandle closes; INVALID_HANDLE_VALUE with errno set when none can be
// made.
HANDLE HandleOfDescriptor(int fd);
// True when the name is a device or a pipe, which can't be given its
// content in one step.
bool NamesDeviceOrPipe(const std::string& path);

}  // namespace host
