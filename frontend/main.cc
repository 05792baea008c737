#include "frontend/kadro_main.h"
#include "platform/services.h"
#include "platform/text.h"

int main(int argc, char** argv) {
  host::UseUserLocale();
  host::RegisterMediaServices();
  return KadroMain(argc, argv);
}
