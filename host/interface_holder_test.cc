#include "host/interface_holder.h"

#include <gtest/gtest.h>

#include "testing/counted_unknown.h"

namespace {

using kadro_test::CountedUnknown;

TEST(InterfaceHolderTest, HoldsAReferenceOfItsOwnAndReleasesItWhenItsScopeEnds) {
  bool deleted = false;
  auto* object = new CountedUnknown(&deleted);
  {
    InterfaceHolder<IUnknown> holder(object);
    EXPECT_EQ(holder.get(), object);
    EXPECT_TRUE(holder);
    EXPECT_EQ(object->References(), 2u);
    InterfaceHolder<IUnknown> copy = holder;
    EXPECT_EQ(object->References(), 3u);
    InterfaceHolder<IUnknown> moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(object->References(), 3u);
  }
  EXPECT_FALSE(deleted);
  EXPECT_EQ(object->References(), 1u);
  {
    InterfaceHolder<IUnknown> holder;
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
    IUnknown** slot = holder.put();
    EXPECT_TRUE(firstDeleted);
    EXPECT_EQ(*slot, nullptr);
    // As a platform call fills its out parameter.
    ASSERT_EQ(second->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(slot)), S_OK);
    EXPECT_EQ(holder.get(), second);
    EXPECT_EQ(second->References(), 2u);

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
  ASSERT_EQ(holder.As(IID_IUnknown, &queried), S_OK);
  EXPECT_EQ(queried.get(), holder.get());
  EXPECT_EQ(static_cast<CountedUnknown*>(holder.get())->References(), 3u);
  copy->Release();
  queried.reset();
  IUnknown* detached = holder.Detach();
  EXPECT_FALSE(holder);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(detached->Release(), 0u);
  EXPECT_TRUE(deleted);

  InterfaceHolder<IUnknown> empty;
  EXPECT_EQ(empty.As(IID_IUnknown, &queried), E_POINTER);
  EXPECT_EQ(empty.CopyTo(static_cast<IUnknown**>(nullptr)), E_POINTER);
}

}  // namespace
