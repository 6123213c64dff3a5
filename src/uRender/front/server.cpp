#include "uRender/front/server.h"

urender::server* g_render = nullptr;
