// How the process's heap serves its threads.
#pragma once

namespace host {

// Every thread allocates from one heap from now on, instead of glibc's
// heap of its own for each thread that finds the others busy (up to 8 a
// core). Kadro's threads allocate a few large buffers a frame, one
// thread's picture freed for another's to use: in heaps of their own the
// freed memory stayed with the thread that freed it, or went back to the
// kernel, to be faulted in again page by page for the next picture. Called
// before any thread starts.
void ShareOneHeap();

}  // namespace host
