#include "vEdiroz/game/environment.h"

cenvironment* g_environment = nullptr;
