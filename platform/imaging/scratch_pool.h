// Things an encoder keeps from picture to picture (buffers of a picture's
// size, a converter, an open codec): made afresh for every picture they
// cost more in page faults and set-up than most encoding does, and kept
// one per thread they would stay with every thread that ever encoded,
// where only the pictures encoded at once need one each. A pool hands them
// out and takes them back, and may hold a taker back while enough are out
// to bound the memory of the pictures encoded at once; any number of
// threads may use it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

template <class T>
class ScratchPool {
 public:
  // One of the pool's, or a new one when all are out; while `limit` or
  // more are out, waits for one to come back.
  std::unique_ptr<T> Take(size_t limit = SIZE_MAX) {
    {
      std::unique_lock<std::mutex> hold(lock_);
      returned_.wait(hold, [&] { return out_ < limit; });
      ++out_;
      if (!free_.empty()) {
        std::unique_ptr<T> item = std::move(free_.back());
        free_.pop_back();
        return item;
      }
    }
    return std::make_unique<T>();
  }
  void Give(std::unique_ptr<T> item) {
    if (item == nullptr) return;
    std::lock_guard<std::mutex> hold(lock_);
    free_.push_back(std::move(item));
    --out_;
    returned_.notify_one();
  }

  // Holds one item from the pool while it lives.
  class Lease {
   public:
    explicit Lease(ScratchPool& pool) : pool_(pool), item_(pool.Take()) {}
    ~Lease() { pool_.Give(std::move(item_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    T& operator*() const { return *item_; }
    T* operator->() const { return item_.get(); }

   private:
    ScratchPool& pool_;
    std::unique_ptr<T> item_;
  };

 private:
  std::mutex lock_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<T>> free_;
  size_t out_ = 0;
};

}  // namespace platform
