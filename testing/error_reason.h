// The reason in words that a failed call left as the thread's error
// information, for tests of the services that leave one.
#pragma once

#include <string>

namespace kadro_test {

// Takes the calling thread's error information and gives its description
// as narrow text, or "none" when there is none.
std::string TakeReason();

}  // namespace kadro_test
