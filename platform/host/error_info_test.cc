/*
 * Drives the error information that belongs to the calling thread: host::FailWithDescription
 * stores a description and hands back the code it was given, GetErrorInfo takes the object out,
 * and SetErrorInfo puts one in or clears it. Most checks go through TakeDescription, which empties
 * the slot as it reads, so the order of the calls is part of what is tested.
 */
#include "platform/host/error_info.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/host/interface_holder.h"
#include "testing/utf8_locale.h"

namespace {

using ErrorInfoTest = kadro_test::Utf8LocaleTest;

// The calling thread's error information as its description; "none"
// without one.
std::wstring TakeDescription() {
  InterfaceHolder<IErrorInfo> info;
  const HRESULT hr = GetErrorInfo(0, info.put());
  // S_FALSE is a success code, so an empty slot has to be told apart by that exact value before
  // info is used.
  if (hr == S_FALSE && !info) return L"none";
  EXPECT_EQ(hr, S_OK);
  BSTR text = nullptr;
  EXPECT_EQ(info->GetDescription(&text), S_OK);
  // The length comes from the BSTR itself, and the copy is made before the string is freed.
  std::wstring description(text, SysStringLen(text));
  SysFreeString(text);
  return description;
}

TEST_F(ErrorInfoTest, AFailureLeavesItsDescriptionForItsCallerOnce) {
  EXPECT_EQ(TakeDescription(), L"none");
  EXPECT_EQ(host::FailWithDescription(E_FAIL, "clip.mp4: moov atom not found"), E_FAIL);
  EXPECT_EQ(TakeDescription(), L"clip.mp4: moov atom not found");
  EXPECT_EQ(TakeDescription(), L"none");

  // The later failure's description replaces the earlier one; null clears.
  host::FailWithDescription(E_FAIL, "first");
  host::FailWithDescription(E_FAIL, "second");
  EXPECT_EQ(TakeDescription(), L"second");
  host::FailWithDescription(E_FAIL, "gone");
  EXPECT_EQ(SetErrorInfo(0, nullptr), S_OK);
  EXPECT_EQ(TakeDescription(), L"none");
}

TEST_F(ErrorInfoTest, EachThreadHasItsOwn) {
  host::FailWithDescription(E_FAIL, "here");
  std::wstring there;
  std::thread([&] {
    // The join comes before there is read, so the two threads never touch it at once.
    there = TakeDescription();
    host::FailWithDescription(E_FAIL, "left on the other thread");
  }).join();
  EXPECT_EQ(there, L"none");
  EXPECT_EQ(TakeDescription(), L"here");
}

TEST_F(ErrorInfoTest, AnObjectGoesFromThreadToThreadWithItsReference) {
  host::FailWithDescription(E_FAIL, "caf\xE9.mp4: damaged");  // a name that is not UTF-8
  InterfaceHolder<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
  std::thread([&] { SetErrorInfo(0, info.get()); }).join();  // that thread's copy goes with the thread
  ASSERT_EQ(SetErrorInfo(0, info.get()), S_OK);
  // With the test's own reference gone, the object lives on only through the one the slot took.
  info.reset();
  const std::wstring description = TakeDescription();
  // The lone byte 0xE9 becomes one wide character: 4 for the name's start and 13 for ".mp4:
  // damaged" make 17. Which character it becomes is left open.
  EXPECT_EQ(description.size(), 17u);
  EXPECT_EQ(description.substr(4), L".mp4: damaged");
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
  // Drops the reference QueryInterface added for asked; the holder still has its own, so info
  // stays usable below.
  info->Release();
  const IID other = {0x4b616472, 0x6f03, 0x0000, {0, 0, 0, 0, 0, 0, 0, 1}};
  EXPECT_EQ(info->QueryInterface(other, &asked), E_NOINTERFACE);
  // asked still held the object's address from the successful query, so this shows that a refusal
  // clears it.
  EXPECT_EQ(asked, nullptr);
}

}  // namespace
