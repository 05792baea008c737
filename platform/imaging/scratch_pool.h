// Things an encoder keeps from picture to picture (buffers of a picture's
// size, a converter, an open codec): made afresh for every picture they
// cost more in page faults and set-up than most encoding does, and kept
// one per thread they would stay with every thread that ever encoded,
// where only the pictures encoded at once need one each. A pool hands them
// out and takes them back; any number of threads may use it.
#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

template <class T>
class ScratchPool {
 public:
  // One of the pool's, or a new one when all are out.
  std::unique_ptr<T> Take() {
    {
      std::lock_guard<std::mutex> hold(lock_);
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
  std::vector<std::unique_ptr<T>> free_;
};

}  // namespace platform
