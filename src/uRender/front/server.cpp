#include "uRender/front/server.h"

urender::server* g_render = nullptr;
s32 g_hack_black_title_screen = 1;
bool force_gamma = false;

void urender_libinit() {}
