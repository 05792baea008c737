/*
 * Turns the thread's error information into a string, with a test failure if a step goes wrong.
 */
#include "testing/error_reason.h"

#include <gtest/gtest.h>

#include "host/error_info.h"
#include "host/interface_holder.h"
#include "host/text.h"

namespace kadro_test {

std::string TakeReason() {
  InterfaceHolder<IErrorInfo> info;
  // Taking it clears it, so an immediate second call gives "none".
  const HRESULT taken = GetErrorInfo(0, info.put());
  if (taken == S_FALSE && !info) return "none";
  EXPECT_EQ(taken, S_OK);
  BstrHolder text;
  EXPECT_EQ(info->GetDescription(text.put()), S_OK);
  std::string reason;
  EXPECT_TRUE(host::WideToPath(text.get(), &reason));
  return reason;
}

}  // namespace kadro_test
