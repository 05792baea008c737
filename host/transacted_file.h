// Files written in a transaction, as the platform's transacted file calls
// shape it: a file created in a transaction appears under its name, in
// place of what had it, only when the transaction commits, and not at all
// when it rolls back or the process ends first, whatever ends it. Here a
// transaction's file is a pending file (unnamed until it is published, or,
// where the file system can't make such files, named for this process and
// write and removed at a second signal or by a later run).
#pragma once

#include "host/com_base.h"

// Transaction handles are closed with CloseHandle, which rolls back what
// was not committed. The arguments are taken as the platform takes them;
// this host uses none of them.
HANDLE CreateTransaction(void* lpTransactionAttributes, GUID* UOW, DWORD CreateOptions, DWORD IsolationLevel,
                         DWORD IsolationFlags, DWORD Timeout, LPWSTR Description);
// Publishes every file of the transaction, in the order made; FALSE with
// the first failure's error, the files not published being dropped.
BOOL CommitTransaction(HANDLE TransactionHandle);
BOOL RollbackTransaction(HANDLE TransactionHandle);

// CREATE_ALWAYS with GENERIC_WRITE only: the handle writes the new file and
// is closed with CloseHandle before the commit. The errors are CreateFileA's
// (ERROR_PATH_NOT_FOUND without the folder, ERROR_ACCESS_DENIED for a
// folder, a device or a pipe of the name, ERROR_SHARING_VIOLATION for a
// file being read).
HANDLE CreateFileTransactedA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, void* lpSecurityAttributes,
                             DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile,
                             HANDLE hTransaction, uint16_t* pusMiniVersion, void* lpExtendedParameter);

namespace host {

// For CloseHandle: true when `handle` is a transaction's, which is then
// rolled back and released.
bool CloseTransactionHandle(HANDLE handle);

}  // namespace host
