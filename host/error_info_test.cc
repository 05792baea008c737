/*
 * Checks the per-thread error information: a description left by a failing call can be taken once,
 * on the thread where it was left, and the object behind it can be carried to another thread. The
 * tests leave text with FailWithDescription and mostly read it back with TakeReason, which gives
 * "none" when the thread has nothing. Taking clears the slot, so the order of calls within a test
 * matters.
 */
#include "host/error_info.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "host/interface_holder.h"
#include "testing/error_reason.h"
#include "testing/utf8_locale.h"

namespace {

using ErrorInfoTest = kadro_test::Utf8LocaleTest;

using kadro_test::TakeReason;

TEST_F(ErrorInfoTest, AFailureLeavesItsDescriptionForItsCallerOnce) {
  EXPECT_EQ(TakeReason(), "none");
  EXPECT_EQ(host::FailWithDescription(E_FAIL, "clip.mp4: moov atom not found"), E_FAIL);
  EXPECT_EQ(TakeReason(), "clip.mp4: moov atom not found");
  EXPECT_EQ(TakeReason(), "none");

  // The later failure's description replaces the earlier one; null clears.
  host::FailWithDescription(E_FAIL, "first");
  host::FailWithDescription(E_FAIL, "second");
  EXPECT_EQ(TakeReason(), "second");
  host::FailWithDescription(E_FAIL, "gone");
  EXPECT_EQ(SetErrorInfo(0, nullptr), S_OK);
  EXPECT_EQ(TakeReason(), "none");
}

TEST_F(ErrorInfoTest, EachThreadHasItsOwn) {
  host::FailWithDescription(E_FAIL, "here");
  std::string there;
  std::thread([&] {
    there = TakeReason();
    host::FailWithDescription(E_FAIL, "left on the other thread");
  }).join();
  EXPECT_EQ(there, "none");
  EXPECT_EQ(TakeReason(), "here");
}

TEST_F(ErrorInfoTest, AnObjectGoesFromThreadToThreadWithItsReference) {
  host::FailWithDescription(E_FAIL, "caf\xE9.mp4: damaged");  // a name that is not UTF-8
  InterfaceHolder<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
  // SetErrorInfo adds a reference for the other thread's slot, and that thread's end releases just
  // that one, so `info` still holds the object afterwards.
  std::thread([&] { SetErrorInfo(0, info.get()); }).join();  // that thread's copy goes with the thread
  ASSERT_EQ(SetErrorInfo(0, info.get()), S_OK);
  // From here the slot's own reference alone keeps the object alive until it is taken.
  info.reset();
  EXPECT_EQ(TakeReason(), "caf\xE9.mp4: damaged");
}

TEST_F(ErrorInfoTest, ReservedArgumentsAndNullPointersAreRefused) {
  InterfaceHolder<IErrorInfo> info;
  EXPECT_EQ(GetErrorInfo(1, info.put()), E_INVALIDARG);
  EXPECT_EQ(GetErrorInfo(0, nullptr), E_POINTER);
  EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);
  host::FailWithDescription(E_FAIL, "text");
  ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
  EXPECT_EQ(info->GetDescription(nullptr), E_POINTER);
  void* asked = nullptr;
  EXPECT_EQ(info->QueryInterface(IID_IErrorInfo, &asked), S_OK);
  EXPECT_EQ(asked, info.get());
  // Gives back the reference that QueryInterface added for `asked`, which no holder owns.
  info->Release();
  const IID other = {0x4b616472, 0x6f03, 0x0000, {0, 0, 0, 0, 0, 0, 0, 1}};
  EXPECT_EQ(info->QueryInterface(other, &asked), E_NOINTERFACE);
  EXPECT_EQ(asked, nullptr);
}

}  // namespace
