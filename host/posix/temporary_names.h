// The names that files have while they are written, where they can't be
// unnamed: ".kadro-<pid>-<start>-<n>.tmp" in the file's own folder, with
// the process's id and start time (so that a name outlives no doubt about
// whose it was, whatever ids are reused) and a number of its own per file.
// Names in use are kept where a signal handler can remove them, and a
// folder's names of processes that are gone are removed once per run.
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

// The first time in this process for `folder`: removes its temporary files
// whose process is gone. Nothing is removed where it can't be told (no
// /proc), and never a file of a process that still runs.
void RemoveStaleTemporaries(const std::string& folder);

}  // namespace host
