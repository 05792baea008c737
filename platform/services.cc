#include "platform/services.h"

namespace host {

void RegisterMediaServices() {}

}  // namespace host
