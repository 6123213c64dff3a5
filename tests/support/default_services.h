#pragma once
// The do-nothing services the engine's globals start with, read before any
// test puts a stand-in in their place, so that a fixture can put them back.

#include "animation/manager/skeleton_manager.h"
#include "menu/menu_manager.h"
#include "sound/sound_manager.h"
#include "uRender/front/server.h"

namespace support {

// The globals point at objects of static storage, so they hold their
// defaults before any dynamic initialisation reads them.
inline urender::server* const default_render = g_render;
inline sound_manager* const default_sound = g_sound;
inline skeleton_manager* const default_skeleton = g_skeleton;
inline umainmenu::menu_manager* const default_mainmenu = g_mainmenu;

} // namespace support
