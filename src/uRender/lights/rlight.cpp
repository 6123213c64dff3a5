#include "uRender/lights/rlight.h"

namespace urender {

namespace {

rlight* s_sun = nullptr;

} // namespace

rlight* sun_light() { return s_sun; }
void set_sun_light(rlight* light) { s_sun = light; }

} // namespace urender
