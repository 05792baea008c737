// Threads that could not start, counted over the whole process. The
// libraries that fail to start one (x264, libswscale's slice threads,
// libavcodec's frame threads) say only that they failed, if anything, and
// often go on with fewer; a thread that starts now tells nothing of one that
// could not a moment ago. pthread_create is taken over for the whole process
// (every library's calls come here first) and counts the calls that failed
// for want of resources.
#pragma once

namespace host {

// The threads that failed to start (EAGAIN) since the process began.
int ThreadsNotStarted();

}  // namespace host
