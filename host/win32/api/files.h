// Win32's file calls, by UTF-8 names ("/" or "\" between folders) and plain
// types, for the host's files on Windows. A call that fails leaves the
// system's error code for LastError(); the calls that stand in for the C
// library's answer with errno as it does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace win32 {

// The calling thread's last error, as GetLastError has it.
uint32_t LastError();
// The errno value nearest to a Win32 error, EIO when none is.
int ErrnoOf(uint32_t error);

// CreateFileW; INVALID_HANDLE_VALUE when it fails.
void* OpenByName(const std::string& name, uint32_t access, uint32_t share, uint32_t disposition,
                 uint32_t flags = 0x80 /* FILE_ATTRIBUTE_NORMAL */);
// FlushFileBuffers.
bool FlushObject(void* handle);
// Whether an open handle is a folder's.
bool IsFolderHandle(void* handle);
// WriteFile again until all bytes are out or a write fails.
bool WriteWhole(void* file, const void* bytes, uint32_t size, uint32_t* written);
bool CloseObject(void* handle);
bool RemoveFile(const std::string& name);
// MoveFileExW with MOVEFILE_REPLACE_EXISTING.
bool MoveReplacing(const std::string& from, const std::string& to);
// GetFileAttributesW; false when the name has nothing.
bool AttributesOf(const std::string& name, uint32_t* attributes);
// The null device, under any of its names ("NUL", "nul.txt", "\\.\NUL").
bool NamesNullDevice(const std::string& name);

struct FolderEntry {
  std::string name;
  bool folder;
};
// The names in a folder, but "." and "..", in the order the system lists
// them.
bool ListFolder(const std::string& folder, std::vector<FolderEntry>* entries);

// What tells one file from every other: its volume's serial number and its
// index there. False when the name opens no file.
bool IdentityOf(const std::string& name, uint64_t* volume, uint64_t* index);

// The C library's _wopen, in binary and kept from child processes; -1 with
// errno when it fails.
int OpenDescriptor(const std::string& name, int flags, int mode);
// A handle of its own to the file behind a C library descriptor; null with
// the error when none could be made.
void* HandleOfDescriptor(int fd);
// pread and pwrite: at `offset`, leaving the descriptor's position where it
// was; -1 with errno when they fail.
int64_t ReadAt(int fd, void* bytes, size_t size, int64_t offset);
int64_t WriteAt(int fd, const void* bytes, size_t size, int64_t offset);

}  // namespace win32
