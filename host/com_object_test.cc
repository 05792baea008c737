/*
 * Takes one object through its whole life, with a flag set by the destructor to show exactly which
 * Release deletes it.
 */
#include "host/com_object.h"

#include <gtest/gtest.h>

const IID IID_ICounted = {0x4b616472, 0x6f02, 0x0000, {0, 0, 0, 0, 0, 0, 0, 1}};

struct ICounted : IUnknown {
  virtual int Value() = 0;
};
// QueryInterface walks from ICounted to IUnknown through this specialisation, so it has to come
// before the code that instantiates the query for Counted.
DECLARE_INTERFACE_ID(ICounted, IUnknown, IID_ICounted);

namespace {

class Counted : public host::ComObject<Counted, ICounted> {
 public:
  explicit Counted(bool* deleted) : deleted_(deleted) {}
  ~Counted() override { *deleted_ = true; }

  int Value() override { return 7; }

 private:
  bool* deleted_;
};

TEST(ComObjectTest, TheLastReleaseDeletesTheObject) {
  bool deleted = false;
  ICounted* object = new Counted(&deleted);
  // Construction already gave the object one reference, so this is the second.
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_FALSE(deleted);

  void* asked = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_ICounted, &asked), S_OK);
  EXPECT_EQ(asked, object);
  EXPECT_EQ(static_cast<ICounted*>(asked)->Value(), 7);
  void* none = &none;
  EXPECT_EQ(object->QueryInterface(GUID{}, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);

  // The query handed out a reference of its own.
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_TRUE(deleted);
}

}  // namespace
