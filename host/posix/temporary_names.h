// The names that files have while they are written, where they can't be
// unnamed: ".kadro-<pid>-<start>-<n>.tmp" in the file's own folder, with
// the process's id and start time and a number of its own per file, so
// that no two runs on one machine pick the same name. Names in use are
// kept where a signal handler can remove them. A run holds a lock on each
// of its temporary files while it writes it, and a folder's temporary
// files that nobody holds (their run is gone, whatever machine or
// container it ran in) are removed once per run.
#pragma once

#include <string>

namespace host {

// A name in `folder` (empty, or ending in '/') that this process has not
// given before.
std::string NewTemporaryName(const std::string& folder);

// While registered, the name is removed by RemoveTemporariesInUse; false
// when there is no room to keep it (it is then left to a later run).
bool RegisterTemporary(const std::string& name);
void UnregisterTemporary(const std::string& name);
// Async-signal-safe: removes every registered name, for a process about to
// end by a signal.
void RemoveTemporariesInUse();

// Holds the file open at `fd` as a temporary in use: an open file
// description's lock, which its duplicates share and which goes when the
// last of them closes. Waits while a sweep holds it. False where the file
// system keeps no locks; a sweep can lock nothing there either, so it
// removes nothing.
bool HoldTemporary(int fd);

// The first time in this process for `folder`: removes the temporary files
// there that are this user's and that no run holds. Names that are not of
// the form above are not Kadro's and stay.
void RemoveStaleTemporaries(const std::string& folder);

}  // namespace host
