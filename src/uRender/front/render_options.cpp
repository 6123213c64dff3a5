#include "uRender/front/render_options.h"

_render_options g_render_options;
