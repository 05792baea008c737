#include "frontend/kadro_main.h"

int KadroMain(int, char**) { return -1; }
