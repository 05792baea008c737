// The console as this host has it. Writes to a closed pipe or past the
// file-size limit fail as writes do on the platform, instead of ending the
// process.
#pragma once

namespace host {

// SIGPIPE and SIGXFSZ ignored: such writes fail with EPIPE and EFBIG.
void IgnoreWriteSignals();

}  // namespace host
