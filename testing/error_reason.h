// The reason a failed call left as the calling thread's error information.
#pragma once

#include <string>

namespace kadro_test {

// Takes the thread's error information: its description as narrow text
// (names as bytes), "none" without one.
std::string TakeErrorReason();

}  // namespace kadro_test
