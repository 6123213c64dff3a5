#pragma once
// The object kinds of the weapons, as the class registry makes them.
// See the plug-in rule in objects/spawning/object_factory.h: a kind lands by
// changing its alias line to its class; until then the alias is a
// placeholder, and a firearm whose class is not built is the magazine
// weapon with its view model.

#include "game/throwables/arrow.h"
#include "game/throwables/knife/dagger.h"
#include "game/weapons/attachments/weapon_item.h"
#include "game/weapons/attachments/weapon_item_laser.h"
#include "game/weapons/attachments/weapon_item_launcher.h"
#include "game/weapons/firearms.h"
#include "game/weapons/magazined/weapon_shotgun.h"
#include "game/weapons/melee/macheta.h"
#include "game/weapons/pneumatic/weapon_helsing.h"
#include "game/weapons/pneumatic/weapon_tihar.h"
#include "game/weapons/rifles/rifles.h"
#include "game/weapons/rifles/weapon_ashot.h"
#include "game/weapons/rifles/weapon_ventil.h"
#include "game/weapons/special/weapon_ubludok.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weapon_ammo.h"
#include "game/weapons/weapon_hud_item.h"
#include "objects/spawning/placeholder_kind.h"

using weapon_ammo_kind = weapon_ammo;
using arrow_kind = arrow;
using weapon_ubludok_kind = weapon_ubludok;
using weapon_ubludok_hud_item_kind = weapon_ubludok_hud_item;
using weapon_ak74_kind = weapon_ak74;
using weapon_ak74_hud_item_kind = weapon_ak74_hud_item;
using weapon_kind = weapon;
using weapon_hud_item_kind = weapon_hud_item;
using weapon_ashot_kind = weapon_ashot;
using weapon_ashot_hud_item_kind = weapon_ashot_hud_item;
using weapon_vsv_kind = weapon_vsv;
using weapon_vsv_hud_item_kind = weapon_vsv_hud_item;
using weapon_ventil_kind = weapon_ventil;
using weapon_ventil_hud_item_kind = weapon_ventil_hud_item;
using weapon_padonag_kind = weapon_padonag;
using weapon_padonag_hud_item_kind = weapon_padonag_hud_item;
using weapon_saiga_kind = weapon_saiga;
using weapon_2012_kind = weapon_2012;
using weapon_2012_hud_item_kind = weapon_2012_hud_item;
using weapon_gatling_kind = weapon_gatling;
using weapon_gatling_hud_item_kind = weapon_gatling_hud_item;
using weapon_tihar_kind = weapon_tihar;
using weapon_tihar_hud_item_kind = weapon_tihar_hud_item;
using weapon_helsing_kind = weapon_helsing;
using weapon_helsing_hud_item_kind = weapon_helsing_hud_item;
using weapon_medved_kind = weapon_medved;
using weapon_medved_hud_item_kind = weapon_medved_hud_item;
using weapon_flamethrower_kind = weapon_flamethrower;
using weapon_flamethrower_hud_item_kind = weapon_flamethrower_hud_item;
using weapon_uboynicheg_kind = weapon_uboynicheg;
using weapon_uboynicheg_hud_item_kind = weapon_uboynicheg_hud_item;
using weapon_duplet_kind = weapon_duplet;
using weapon_duplet_hud_item_kind = weapon_duplet_hud_item;
using weapon_revolver_kind = weapon_revolver;
using weapon_revolver_hud_item_kind = weapon_revolver_hud_item;
using weapon_abzac_kind = weapon_abzac;
using weapon_abzac_hud_item_kind = weapon_abzac_hud_item;
using weapon_hellbreath_kind = weapon_hellbreath;
using weapon_hellbreath_hud_item_kind = weapon_hellbreath_hud_item;
using macheta_kind = macheta;
using macheta_hud_item_kind = macheta_hud_item;
using dagger_kind = dagger;
using dagger_hud_item_kind = dagger_hud_item;
using weapon_item_kind = weapon_item;
using weapon_item_hud_item_kind = weapon_item_hud_item;
using weapon_item_laser_kind = weapon_item_laser;
using weapon_item_laser_hud_item_kind = weapon_item_laser_hud_item;
using weapon_item_launcher_kind = weapon_item_launcher;
using weapon_item_launcher_hud_item_kind = weapon_item_launcher_hud_item;
using weapon_item_shotgun_kind = weapon_item_shotgun;
using weapon_item_shotgun_hud_item_kind = weapon_item_shotgun_hud_item;
