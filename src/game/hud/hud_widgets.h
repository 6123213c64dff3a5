#pragma once
// The HUD manager's widgets that have no behaviour of their own yet: each is
// its class with the operations the manager calls, and every operation does
// nothing or gives the neutral answer (inactive, nothing shown, no input
// taken). A widget's own work lands in its class here, or in a header of its
// own that replaces its entry below; the manager's calls stay as they are.
//
// Their configuration sections are read by the manager, which takes each
// section and drops it until the widget has a loader (chudmanager_config.cpp).
//
// Threads: those of the manager's operations that call them (game thread for
// events and updates, main thread for drawing).

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "game/hud/chud_sounds.h"
#include "game/hud/cui_shells.h"
#include "game/hud/effects/hit_effects.h"
#include "game/hud/gpad_menu/cui_popup_gpad_menu.h"
#include "game/hud/hit_marks.h"
#include "game/hud/hud_fade.h"
#include "game/hud/weapon_widget/cui_weapon.h"

class human;
class inventory_item;
class uobject;
class cui_weapon_background;

