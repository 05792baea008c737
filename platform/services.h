#pragma once

namespace platform {

// Puts the platform's media services into the class registry.
void RegisterMediaServices();

}  // namespace platform
