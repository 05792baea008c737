#include "frontend/kadro_main.h"
#include "platform/host/text.h"
#include "platform/services.h"

int main(int argc, char** argv) {
  host::UseUserLocale();
  host::RegisterMediaServices();
  return KadroMain(argc, argv);
}
