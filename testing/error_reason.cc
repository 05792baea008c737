#include "testing/error_reason.h"

#include <gtest/gtest.h>

#include "platform/host/error_info.h"
#include "platform/host/interface_holder.h"
#include "platform/host/text.h"

namespace kadro_test {

std::string TakeErrorReason() {
  InterfaceHolder<IErrorInfo> info;
  if (GetErrorInfo(0, info.put()) != S_OK) return "none";
  BSTR text = nullptr;
  EXPECT_EQ(info->GetDescription(&text), S_OK);
  std::string reason;
  EXPECT_TRUE(host::WideToPath(text, &reason));
  SysFreeString(text);
  return reason;
}

}  // namespace kadro_test
