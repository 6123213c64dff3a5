#pragma once
// The seven firearms of the weapons core, each a world class T and a view
// model H that the class registry makes together (object_manager_hud, under
// "WEAPON_HELLBREATH", "WEAPON_ABZAC", "WEAPON_REVOLVER", "WEAPON_DUPLET",
// "WEAPON_UBOYNICHEG", "WEAPON_FLAMETHROWER" and "WEAPON_MEDVED").
//
// Each class's record is its base's record followed by its own part; each
// loader reads its base's part first, so a record holds the weapon part,
// the firearm part (weapon_magazined_params.h), the parts of the classes
// between (the pneumatic part, pneumatic/weapon_pneumo.h; the gatling
// part; the launcher block) and the class's own part last; the view
// model's chain the same way after it. Each class is its own header:
// pneumatic/ (the flamethrower, the hellbreath) and special/ (the abzac,
// the revolver, the double-barrelled and drum shotguns, the dynamite
// launcher).
//
// Threads: the thread that updates the weapon (centity.h).

#include "game/weapons/attachments/weapon_launcher.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/weapons/pneumatic/weapon_flamethrower.h"
#include "game/weapons/pneumatic/weapon_gatling.h"
#include "game/weapons/pneumatic/weapon_hellbreath.h"
#include "game/weapons/special/weapon_abzac.h"
#include "game/weapons/special/weapon_duplet.h"
#include "game/weapons/special/weapon_medved.h"
#include "game/weapons/special/weapon_revolver.h"
#include "game/weapons/special/weapon_uboynicheg.h"
#include "sound/sound.h"
