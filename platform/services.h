#pragma once

namespace host {

// Puts the platform's media services into the class registry.
void RegisterMediaServices();

}  // namespace host
