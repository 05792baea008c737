/*
 * Keeps each transaction as a heap object that owns its pending files, and hands out its tagged
 * address as the handle. Files are created into a transaction, then published by a commit or
 * dropped by a rollback. Neither ends the transaction itself: its handle stays valid until
 * CloseTransactionHandle deletes it, along with whatever is still pending.
 */
#include "host/transacted_file.h"

#include <cerrno>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/error_info.h"
#include "host/file_io.h"
#include "host/host_error.h"
#include "host/posix/pending_file.h"
#include "host/text.h"

namespace {

// Owns the files in the order they were made, which is the order of publishing. Destroying an
// entry that was not published drops its file.
struct Transaction {
  std::vector<std::unique_ptr<host::PendingFile>> files;
};

// A transaction's handle is its address with the top bit set: never a
// descriptor (those are small and positive) nor INVALID_HANDLE_VALUE.
constexpr uintptr_t kTransactionBit = uintptr_t{1} << (sizeof(uintptr_t) * 8 - 1);

HANDLE HandleOf(Transaction* transaction) {
  return reinterpret_cast<HANDLE>(reinterpret_cast<uintptr_t>(transaction) | kTransactionBit);
}

// Null for what is no transaction's handle. INVALID_HANDLE_VALUE has all bits set, the tag
// included, so it needs its own test. With 64-bit pointers, address 0x1000 travels as
// 0x8000000000001000 and comes back here as 0x1000.
Transaction* TransactionOf(HANDLE handle) {
  const auto value = reinterpret_cast<uintptr_t>(handle);
  if ((value & kTransactionBit) == 0 || handle == INVALID_HANDLE_VALUE) return nullptr;
  return reinterpret_cast<Transaction*>(value & ~kTransactionBit);
}

}  // namespace

HANDLE CreateTransaction(void*, GUID*, DWORD, DWORD, DWORD, DWORD, LPWSTR) {
  auto* transaction = new (std::nothrow) Transaction;
  if (transaction == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  return HandleOf(transaction);
}

BOOL CommitTransaction(HANDLE TransactionHandle) {
  Transaction* transaction = TransactionOf(TransactionHandle);
  if (transaction == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  int error = 0;
  // After the first failure the rest are not published, but each is still released. If the second
  // of three fails, the first stays published and the third is dropped.
  for (std::unique_ptr<host::PendingFile>& file : transaction->files) {
    // Frame files are flushed to the disk all at once, at the end of a run.
    if (error == 0) error = file->Publish();
    file.reset();
  }
  // Removes the null entries left by the resets, so the transaction can take new files.
  transaction->files.clear();
  if (error != 0) {
    host::SetLastErrorFromErrno(error);
    return FALSE;
  }
  return TRUE;
}

BOOL RollbackTransaction(HANDLE TransactionHandle) {
  Transaction* transaction = TransactionOf(TransactionHandle);
  if (transaction == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  transaction->files.clear();
  return TRUE;
}

HANDLE CreateFileTransactedA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD, void*, DWORD dwCreationDisposition, DWORD,
                             HANDLE, HANDLE hTransaction, uint16_t*, void*) {
  Transaction* transaction = TransactionOf(hTransaction);
  if (lpFileName == nullptr || transaction == nullptr || dwDesiredAccess != GENERIC_WRITE ||
      dwCreationDisposition != CREATE_ALWAYS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::string path = host::NarrowToPath(lpFileName);
  if (host::NamesDeviceOrPipe(path)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  std::unique_ptr<host::PendingFile> file;
  int error = host::PendingFile::Create(path, &file);
  // The caller's handle is one of its own: closing it leaves the file's own
  // open until the commit puts it into place.
  const HANDLE handle = error == 0 ? host::HandleOfDescriptor(file->Descriptor()) : INVALID_HANDLE_VALUE;
  if (error == 0 && handle == INVALID_HANDLE_VALUE) error = errno;
  if (error != 0) {
    // The call creates the file, so what is missing is a folder on the way to it, not the file.
    if (error == ENOENT) {
      SetLastError(ERROR_PATH_NOT_FOUND);
    } else {
      const HRESULT hr = host::SetLastErrorFromErrno(error);
      const std::string refusal = host::NameRefusal(path, error);
      if (!refusal.empty()) host::FailWithDescription(hr, refusal);
    }
    return INVALID_HANDLE_VALUE;
  }
  // The transaction takes the file only once the caller's handle exists; on the failures above,
  // `file` goes out of scope and is dropped.
  transaction->files.push_back(std::move(file));
  return handle;
}

namespace host {

bool CloseTransactionHandle(HANDLE handle) {
  Transaction* transaction = TransactionOf(handle);
  if (transaction == nullptr) return false;
  delete transaction;
  return true;
}

}  // namespace host
