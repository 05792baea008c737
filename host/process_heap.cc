#include "host/process_heap.h"

#include <malloc.h>

namespace host {

void ShareOneHeap() {
// The C runtime of Windows has the one heap of the process already.
#ifdef M_ARENA_MAX
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace host
