/*
 * Defines the one engine pointer, null until an engine is installed.
 */
#include "objects/base/ai_engine.h"

uai::engine_singleton* g_uai_server = nullptr;
