// This binary's OpenGL device, started once for all its cases.

#include "support/gl_device_environment.h"
