// The renderer's library hook and its general console variables.

#include "uRender/backend/backend_layer.h"
#include "uRender/front/crender.h"

void u_render_initconsole() {}

void urender_libinit()
{
    g_render = &rimpl;
    u_render_initconsole();
}
