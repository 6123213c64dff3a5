#include "game/world/environment.h"

cenvironment* g_environment = nullptr;
