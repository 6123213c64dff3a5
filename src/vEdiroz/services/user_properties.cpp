/*
 * Defines the shared table pointer, which readers must test for null.
 */
#include "vEdiroz/services/user_properties.h"

const user_property* engine_properties = nullptr;
