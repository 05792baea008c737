#include "host/process_heap.h"

#include <malloc.h>

namespace host {

void ShareOneHeap() {
#ifdef M_ARENA_MAX
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace host
