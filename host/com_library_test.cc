/*
 * Runs the COM library against a small class whose factory the tests register, covering the
 * per-thread count, the refusals of CoCreateInstance and the swapping of factories. The fixture
 * removes the class after each test, while the tests balance their own CoInitialize calls, since
 * the count outlives a test on the same thread.
 */
#include "host/com_library.h"

#include <gtest/gtest.h>

#include <thread>

#include "host/com_object.h"

namespace {

const CLSID kClass = {0x4b616472, 0x6f01, 0x0000, {0, 0, 0, 0, 0, 0, 0, 1}};
const CLSID kOtherClass = {0x4b616472, 0x6f01, 0x0000, {0, 0, 0, 0, 0, 0, 0, 2}};

class Thing : public host::ComObject<Thing, IUnknown> {};

HRESULT MakeThing(REFIID riid, void** ppv) {
  // The object starts with one reference. Releasing it below leaves the caller's as the only one,
  // or deletes the object when the query failed.
  Thing* thing = new Thing;
  const HRESULT hr = thing->QueryInterface(riid, ppv);
  thing->Release();
  return hr;
}

// Each test leaves the thread as it found it: COM not initialised, the
// class not registered.
class ComLibraryTest : public ::testing::Test {
 protected:
  void TearDown() override { host::RegisterClass(kClass, {}); }

  static HRESULT Create(REFCLSID clsid, IUnknown* outer, void** ppv) {
    return CoCreateInstance(clsid, outer, CLSCTX_INPROC_SERVER, IID_IUnknown, ppv);
  }
};

TEST_F(ComLibraryTest, InitialisationIsCountedPerThread) {
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  CoUninitialize();
  // Starts non-null, so that the null expected further down shows the failed call cleared it.
  void* object = &object;
  EXPECT_EQ(Create(kClass, nullptr, &object), REGDB_E_CLASSNOTREG) << "one level left";

  HRESULT otherThread = S_OK;
  // The depth is thread-local, so the new thread starts at zero while this one still holds a
  // level. The join comes before otherThread is read.
  std::thread([&] {
    void* unused = nullptr;
    otherThread = Create(kClass, nullptr, &unused);
  }).join();
  EXPECT_EQ(otherThread, CO_E_NOTINITIALIZED);

  CoUninitialize();
  EXPECT_EQ(Create(kClass, nullptr, &object), CO_E_NOTINITIALIZED);
  EXPECT_EQ(object, nullptr);
  // An unpaired CoUninitialize does not make the count go below zero.
  CoUninitialize();
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();
}

TEST_F(ComLibraryTest, CreateInstanceAnswersFromTheRegistry) {
  host::RegisterClass(kClass, MakeThing);
  // Lives on the stack, so its first reference is never released: the last Release would call
  // delete on it.
  Thing outer;
  struct {
    bool initialised;
    REFCLSID clsid;
    IUnknown* outer;
    HRESULT hr;
  } const cases[] = {
      {false, kClass, nullptr, CO_E_NOTINITIALIZED},
      {true, kClass, &outer, CLASS_E_NOAGGREGATION},
      {true, kOtherClass, nullptr, REGDB_E_CLASSNOTREG},
      {true, kClass, nullptr, S_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "0x" << std::hex << c.hr);
    if (c.initialised) CoInitialize(nullptr);
    void* object = &object;
    EXPECT_EQ(Create(c.clsid, c.outer, &object), c.hr);
    if (SUCCEEDED(c.hr)) {
      ASSERT_NE(object, nullptr);
      // A count of zero shows that the factory dropped its own reference and the caller held the
      // only one.
      EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u);
    } else {
      EXPECT_EQ(object, nullptr);
    }
    if (c.initialised) CoUninitialize();
  }
}

TEST_F(ComLibraryTest, RegisterClassReplacesAndHandsBackThePreviousFactory) {
  int made = 0;
  // Nothing is registered yet, so the factory handed back is empty and tests as false.
  EXPECT_FALSE(host::RegisterClass(kClass, MakeThing));
  host::ClassFactory previous = host::RegisterClass(kClass, [&](REFIID riid, void** ppv) {
    ++made;
    return MakeThing(riid, ppv);
  });
  EXPECT_TRUE(previous);

  CoInitialize(nullptr);
  void* object = nullptr;
  ASSERT_EQ(Create(kClass, nullptr, &object), S_OK);
  static_cast<IUnknown*>(object)->Release();
  EXPECT_EQ(made, 1);

  host::RegisterClass(kClass, host::ClassFactory());
  EXPECT_EQ(Create(kClass, nullptr, &object), REGDB_E_CLASSNOTREG);
  CoUninitialize();
}

TEST(ComBaseTest, StatusCodesAndGuids) {
  EXPECT_TRUE(FAILED(static_cast<HRESULT>(0x80004005u)));
  EXPECT_TRUE(FAILED(E_NOTIMPL));
  EXPECT_FALSE(SUCCEEDED(E_FAIL));
  EXPECT_TRUE(SUCCEEDED(S_OK));
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
  EXPECT_FALSE(FAILED(S_FALSE));
  EXPECT_EQ(E_FAIL, static_cast<HRESULT>(0x80004005u));
  EXPECT_LT(E_FAIL, 0);
  // Error 2 becomes 0x80070002: the code in the low 16 bits, 7 shifted to bit 16, and the top bit
  // for failure. Zero passes through unchanged.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), static_cast<HRESULT>(0x80070002u));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_SUCCESS), S_OK);

  GUID same = kClass;
  EXPECT_TRUE(same == kClass);
  EXPECT_FALSE(kOtherClass == kClass);
  // Changes one bit of the last byte, so the comparison has to reach the end of the GUID.
  same.Data4[7] ^= 0x80;
  EXPECT_FALSE(same == kClass);
}

}  // namespace
