#include "uRender/front/render_settings.h"

urender::render_settings g_render_settings;
