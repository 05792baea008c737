/*
 * Follows reference counts through the holder's life: construction, copy, move, Attach, Detach,
 * put, CopyTo and QueryTo. CountedUnknown reports its count and sets a flag when it is deleted, so
 * both a leaked reference and an early release show up. Error info objects serve for queries
 * between two different interfaces.
 */
#include "host/interface_holder.h"

#include <gtest/gtest.h>

#include "host/error_info.h"
#include "testing/counted_unknown.h"

namespace {

using kadro_test::CountedUnknown;

TEST(InterfaceHolderTest, HoldsAReferenceOfItsOwnAndReleasesItWhenItsScopeEnds) {
  bool deleted = false;
  // The new object starts with one reference, which belongs to this test until Attach passes it
  // on.
  auto* object = new CountedUnknown(&deleted);
  {
    InterfaceHolder<IUnknown> holder(object);
    EXPECT_EQ(holder.get(), object);
    EXPECT_TRUE(holder);
    EXPECT_EQ(object->References(), 2u);
    InterfaceHolder<IUnknown> copy = holder;
    EXPECT_EQ(object->References(), 3u);
    // A move takes the pointer over without AddRef, so the count stays at 3 and the source is
    // empty.
    InterfaceHolder<IUnknown> moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(object->References(), 3u);
  }
  EXPECT_FALSE(deleted);
  EXPECT_EQ(object->References(), 1u);
  {
    InterfaceHolder<IUnknown> holder;
    // Attach adds no reference, so the end of this scope releases the last one and deletes the
    // object.
    holder.Attach(object);
    EXPECT_EQ(object->References(), 1u);
  }
  EXPECT_TRUE(deleted);

  InterfaceHolder<IUnknown> empty;
  EXPECT_FALSE(empty);
}

TEST(InterfaceHolderTest, PutReleasesTheOldPointerBeforeTheCallFillsIt) {
  bool firstDeleted = false;
  bool secondDeleted = false;
  auto* second = new CountedUnknown(&secondDeleted);
  {
    InterfaceHolder<IUnknown> holder;
    holder.Attach(new CountedUnknown(&firstDeleted));
    // The old object must go here, as the callee overwrites the slot without looking at it.
    IUnknown** slot = holder.put();
    EXPECT_TRUE(firstDeleted);
    EXPECT_EQ(*slot, nullptr);
    // As a platform call fills its out parameter.
    ASSERT_EQ(second->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(slot)), S_OK);
    EXPECT_EQ(holder.get(), second);
    EXPECT_EQ(second->References(), 2u);

    // The count goes from 2 to 1 as put_void releases, then back to 2 as the query adds its own.
    ASSERT_EQ(second->QueryInterface(IID_IUnknown, holder.put_void()), S_OK);
    EXPECT_EQ(second->References(), 2u) << "put_void released the reference it held";
  }
  EXPECT_FALSE(secondDeleted);
  EXPECT_EQ(second->Release(), 0u);
  EXPECT_TRUE(secondDeleted);
}

TEST(InterfaceHolderTest, HandsOutReferencesOfTheirOwn) {
  bool deleted = false;
  InterfaceHolder<IUnknown> holder;
  holder.Attach(new CountedUnknown(&deleted));
  IUnknown* copy = nullptr;
  ASSERT_EQ(holder.CopyTo(&copy), S_OK);
  EXPECT_EQ(copy, holder.get());
  InterfaceHolder<IUnknown> queried;
  ASSERT_EQ(holder.QueryTo(&queried), S_OK);
  EXPECT_EQ(queried.get(), holder.get());
  // Three owners: holder, copy and queried.
  EXPECT_EQ(static_cast<CountedUnknown*>(holder.get())->References(), 3u);
  copy->Release();
  queried.reset();
  // Detach passes on the last reference without releasing it, so the explicit Release below is
  // what deletes the object.
  IUnknown* detached = holder.Detach();
  EXPECT_FALSE(holder);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(detached->Release(), 0u);
  EXPECT_TRUE(deleted);

  InterfaceHolder<IUnknown> empty;
  EXPECT_EQ(empty.QueryTo(&queried), E_POINTER);
  EXPECT_EQ(empty.CopyTo(static_cast<IUnknown**>(nullptr)), E_POINTER);
}

TEST(InterfaceHolderTest, QueriesForTheInterfaceOfTheTypeItFills) {
  host::FailWithDescription(E_FAIL, "text");
  InterfaceHolder<IErrorInfo> info;
  // Fetches the object that FailWithDescription set for this thread.
  ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
  InterfaceHolder<IUnknown> unknown;
  ASSERT_EQ(info.QueryTo(&unknown), S_OK);
  InterfaceHolder<IErrorInfo> again;
  ASSERT_EQ(unknown.QueryTo(&again), S_OK);
  EXPECT_EQ(again.get(), info.get());

  // An object that answers IUnknown only: the query for IErrorInfo fails
  // and leaves the holder empty, what it held released first.
  bool deleted = false;
  auto* counted = new CountedUnknown(&deleted);
  InterfaceHolder<IUnknown> holder;
  holder.Attach(counted);
  EXPECT_EQ(holder.QueryTo(&again), E_NOINTERFACE);
  EXPECT_FALSE(again);
  // The free function clears a holder in the same way, through put.
  EXPECT_EQ(QueryTo(counted, &again), E_NOINTERFACE);

  // Into a raw pointer, and from one.
  IUnknown* raw = nullptr;
  EXPECT_EQ(holder.QueryTo(&raw), S_OK);
  EXPECT_EQ(raw, counted);
  EXPECT_EQ(QueryTo(counted, &unknown), S_OK);
  EXPECT_EQ(unknown.get(), counted);
  // One reference each for holder, raw and unknown.
  EXPECT_EQ(counted->References(), 3u);
  raw->Release();
  unknown.reset();

  // Set without a reference, only to show that a failed query overwrites a stale pointer with
  // null.
  raw = counted;
  EXPECT_EQ(QueryTo(static_cast<IUnknown*>(nullptr), &raw), E_POINTER);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(holder.QueryTo(static_cast<IUnknown**>(nullptr)), E_POINTER);
  // The last reference: the failed queries above must not have added any.
  holder.reset();
  EXPECT_TRUE(deleted);
}

}  // namespace
