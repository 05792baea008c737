/*
 * Checks the holder's ownership by counting references on a CountedUnknown, which sets a flag when
 * it is deleted. A holder takes over the reference it is constructed with and adds none, so a test
 * that needs the object afterwards must keep a reference of its own.
 */
#include "platform/host/interface_holder.h"

#include <gtest/gtest.h>

#include "testing/counted_unknown.h"

namespace {

using kadro_test::CountedUnknown;

TEST(InterfaceHolderTest, ReleasesWhatItHoldsWhenItsScopeEnds) {
  bool deleted = false;
  auto* object = new CountedUnknown(&deleted);
  // Two references now: the first holder's end leaves one, and the second holder's end deletes the
  // object.
  object->AddRef();
  {
    InterfaceHolder<IUnknown> holder(object);
    EXPECT_EQ(holder.get(), object);
    EXPECT_TRUE(holder);
  }
  EXPECT_FALSE(deleted);
  EXPECT_EQ(object->References(), 1u);
  { InterfaceHolder<IUnknown> holder(object); }
  EXPECT_TRUE(deleted);

  InterfaceHolder<IUnknown> empty;
  EXPECT_FALSE(empty);
}

TEST(InterfaceHolderTest, PutReleasesTheOldPointerBeforeTheCallFillsIt) {
  bool firstDeleted = false;
  bool secondDeleted = false;
  auto* second = new CountedUnknown(&secondDeleted);
  {
    InterfaceHolder<IUnknown> holder(new CountedUnknown(&firstDeleted));
    IUnknown** slot = holder.put();
    EXPECT_TRUE(firstDeleted);
    EXPECT_EQ(*slot, nullptr);
    // As a platform call fills its out parameter.
    ASSERT_EQ(second->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(slot)), S_OK);
    EXPECT_EQ(holder.get(), second);
    // One reference from creation, one that QueryInterface added for the holder.
    EXPECT_EQ(second->References(), 2u);

    // put_void drops the count to 1 before the query raises it to 2; a leaked reference would make
    // it 3.
    ASSERT_EQ(second->QueryInterface(IID_IUnknown, holder.put_void()), S_OK);
    EXPECT_EQ(second->References(), 2u) << "put_void released the reference it held";
  }
  EXPECT_FALSE(secondDeleted);
  EXPECT_EQ(second->Release(), 0u);
  EXPECT_TRUE(secondDeleted);
}

}  // namespace
