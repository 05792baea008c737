#include "host/process_heap.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// The heaps glibc's malloc_info lists.
int HeapCount() {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  malloc_info(0, out);
  std::fclose(out);
  const std::string info(text, size);
  std::free(text);
  int heaps = 0;
  for (size_t at = info.find("<heap nr="); at != std::string::npos; at = info.find("<heap nr=", at + 1)) ++heaps;
  return heaps;
}

// Threads that allocate at once, each holding its memory while the others
// allocate, find the one heap.
TEST(ProcessHeapTest, ThreadsAllocateFromOneHeap) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator stands in for glibc's heaps";
#endif
  host::ShareOneHeap();
  std::vector<std::thread> threads;
  std::vector<void*> held(8);
  for (size_t i = 0; i < held.size(); ++i) {
    threads.emplace_back([&held, i] {
      for (int n = 0; n < 1000; ++n) std::free(std::malloc(1000));
      held[i] = std::malloc(100000);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(1, HeapCount());
  for (void* block : held) std::free(block);
}

}  // namespace
