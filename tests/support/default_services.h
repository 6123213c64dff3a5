#pragma once
// The services the engine's globals start with, read before any
// test puts a stand-in in their place, so that a fixture can put them back.

#include "animation/manager/skeleton_manager.h"
#include "menu/menu_manager.h"
#include "sound/manager/sound_manager_impl.h"
#include "uRender/front/server.h"

namespace support {

// The globals point at objects of static storage, so they hold their
// defaults before any dynamic initialisation reads them; the sound manager
// is the library's own, built on first use.
inline urender::server* const default_render = g_render;
inline usound::manager* const default_sound = &sound_manager_impl();
inline skeleton_manager* const default_skeleton = g_skeleton;
inline umainmenu::menu_manager* const default_mainmenu = g_mainmenu;

} // namespace support
