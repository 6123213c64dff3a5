// The registration list of every object kind: one row per class id, in
// registration order, with the manager family and its template arguments.
// Never edited: a kind lands by changing its alias in its owner's
// <folder>_kinds.h (see the plug-in rule in objects/spawning/object_factory.h).

#include "game/hud/hud_kinds.h"
#include "game/items/items_kinds.h"
#include "game/level/level_kinds.h"
#include "game/monsters/monsters_kinds.h"
#include "game/npc/npc_kinds.h"
#include "game/player/player_kinds.h"
#include "game/throwables/throwables_kinds.h"
#include "game/weapons/weapons_kinds.h"
#include "game/world/world_kinds.h"
#include "objects/spawning/ai_kinds.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/engine_kinds.h"
#include "objects/spawning/object_factory.h"
#include "objects/spawning/object_managers.h"

// Fills the object factory, one register_manager call per row. The manager type is fixed at
// compile time by the template arguments and the class id is the one run-time argument, so a
// changed kind alias takes effect in each row that names it once this code is rebuilt. Ids come in
// two forms, a text put through class_id_of or a CLSID_ constant. Several ids share a kind, so
// look for the alias in the whole list before changing it: the rows of one kind are often far
// apart.
void object_factory_construct()
{
    // The text ends in a space, which makes it eight characters long like "G_PERSIS" and
    // "HUD_MNGR" below. Keep the space when copying or searching for this id. The level, the game,
    // the HUD manager and the tracking camera are the four rows that use object_manager_simple,
    // which takes the kind and no numbers.
    register_manager<object_manager_simple<clevel_kind>>(class_id_of("G_LEVEL "));
    register_manager<object_manager_simple<cgame_kind>>(class_id_of("G_PERSIS"));
    register_manager<object_manager_simple<chudmanager_kind>>(class_id_of("HUD_MNGR"));
    register_manager<object_manager_simple<ccamera_track_game_kind>>(class_id_of("CAM_TRACK"));
    // The one row of the object_manager_dynamic family; like the simple family it takes the kind
    // alone.
    register_manager<object_manager_dynamic<uobject_particles_kind>>(class_id_of("PARTICLES"));
    // From here to the weapons the rows use object_manager, with two numbers after the kind. The
    // second is 25 in each of them; the first is 0 or 1 and goes with the kind: where a kind is
    // registered under several ids, its rows carry the same number. A new id for an existing kind
    // should therefore copy that kind's row, not its neighbour's.
    register_manager<object_manager<lian_kind, 1, 25>>(CLSID_LIAN);
    register_manager<object_manager<broadened_lian_kind, 1, 25>>(CLSID_BROADENED_LIAN);
    register_manager<object_manager<biomass_large_kind, 1, 25>>(CLSID_BIOMASS_LARGE);
    register_manager<object_manager<flower_kind, 1, 25>>(CLSID_FLOWER);
    register_manager<object_manager<weapon_ammo_kind, 1, 25>>(CLSID_AMMO);
    register_manager<object_manager<arrow_kind, 0, 25>>(CLSID_ARROW);
    // centity_kind also serves CLSID_GATEWAY and CLSID_PHYSICS_OBJECT_DEPRECATED further down, so
    // a change of this alias reaches gateways and those physics objects as well as plain entities.
    register_manager<object_manager<centity_kind, 1, 25>>(CLSID_ENTITY);
    register_manager<object_manager<anim_entity_kind, 1, 25>>(CLSID_ANIM_ENTITY);
    register_manager<object_manager<waterzone_kind, 0, 25>>(CLSID_WATER_ZONE);
    register_manager<object_manager<claymore_zone_kind, 0, 25>>(CLSID_CLAYMORE_ZONE);
    register_manager<object_manager<heap_zone_kind, 0, 25>>(CLSID_HEAP_ZONE);
    register_manager<object_manager<lamp_kind, 1, 25>>(CLSID_HL);
    register_manager<object_manager<torchlight_kind, 1, 25>>(CLSID_TORCH);
    register_manager<object_manager<explosion_kind, 0, 25>>(CLSID_EXPLOSION);
    // anim_object_kind stands behind four ids: this one, the player's hands, the player's knife
    // and, after the drezina rows, CLSID_HANDS_FOR_DREZINA. The class cannot tell hands from a
    // knife by its type; anim_object's is_players_hands and is_players_knife compare the object
    // with the player's links instead.
    register_manager<object_manager<anim_object_kind, 1, 25>>(CLSID_ANIM_OBJECT);
    register_manager<object_manager<anim_object_kind, 1, 25>>(CLSID_PLAYERS_HANDS);
    register_manager<object_manager<anim_object_kind, 1, 25>>(CLSID_PLAYERS_KNIFE);
    // The two timers have a kind each, unlike the hands and the knife, which share one.
    register_manager<object_manager<player_timer_entity_kind, 1, 25>>(CLSID_PLAYER_TIMER);
    register_manager<object_manager<player_timer_Oska_entity_kind, 1, 25>>(CLSID_PLAYER_TIMER_Oska);
    register_manager<object_manager<patrol_point_kind, 0, 25>>(CLSID_PATROL_POINT);
    // The two drezinas pass 0 as the first number, while the hands for them, being an
    // anim_object_kind, pass 1 like the other rows of that kind.
    register_manager<object_manager<drezina_moto_kind, 0, 25>>(CLSID_DREZINA_MOTO);
    register_manager<object_manager<drezina_hand_kind, 0, 25>>(CLSID_DREZINA_HAND);
    register_manager<object_manager<anim_object_kind, 1, 25>>(CLSID_HANDS_FOR_DREZINA);
    register_manager<object_manager<kulemet_kind, 0, 25>>(CLSID_KULEMET);
    register_manager<object_manager<station_stand_kind, 0, 25>>(CLSID_STATION_STAND);
    register_manager<object_manager<ladder_kind, 0, 25>>(CLSID_LADDER);
    register_manager<object_manager<centity_kind, 1, 25>>(CLSID_GATEWAY);
    register_manager<object_manager<siege_bomb_kind, 1, 25>>(CLSID_SIEGE_BOMB);
    register_manager<object_manager<headquarter_kind, 1, 25>>(CLSID_HEADQUARTER);
    register_manager<object_manager<bush_kind, 1, 25>>(CLSID_BUSH);
    register_manager<object_manager<bush_zone_kind, 0, 25>>(CLSID_BUSH_ZONE);
    // One kind for the whole man and for both of his hand ids, so code that needs to know which it
    // has must look at something other than the class.
    register_manager<object_manager<stretchy_man_kind, 1, 25>>(CLSID_STRETCHY_MAN);
    register_manager<object_manager<stretchy_man_kind, 1, 25>>(CLSID_STRETCHY_HAND);
    register_manager<object_manager<stretchy_man_kind, 1, 25>>(CLSID_STRETCHY_HANDLEFT);
    register_manager<object_manager<web_kind, 1, 25>>(CLSID_WEB);
    // The first number is 1 here, while the water, claymore, heap and bush zones pass 0: being a
    // zone does not settle the number.
    register_manager<object_manager<web_zone_kind, 1, 25>>(CLSID_WEB_ZONE);
    register_manager<object_manager<breakable_ice_kind, 1, 25>>(CLSID_BREAKABLE_ICE);
    register_manager<object_manager<breakable_advanced_kind, 1, 25>>(CLSID_BREAKABLE_ADVANCED);
    register_manager<object_manager<ragdoll_kind, 1, 25>>(CLSID_RAGDOLL);
    // The ids ending in _OLD make the same kinds as the present ones: CLSID_ACTOR_OLD and
    // CLSID_PLAYER both give player_new_kind, and CLSID_NPC_OLD, CLSID_HUMAN_NPC_FX and
    // CLSID_HUMAN all give net_human_kind. Data that carries any of the three NPC ids thus gets
    // one class, and a change to net_human_kind has to suit all three.
    register_manager<object_manager<player_new_kind, 0, 25>>(CLSID_ACTOR_OLD);
    register_manager<object_manager<net_human_kind, 0, 25>>(CLSID_NPC_OLD);
    register_manager<object_manager<player_new_kind, 0, 25>>(CLSID_PLAYER);
    register_manager<object_manager<net_human_kind, 0, 25>>(CLSID_HUMAN_NPC_FX);
    register_manager<object_manager<net_human_kind, 0, 25>>(CLSID_HUMAN);
    // Some creature kinds return under a second id after the grizly row: librarian_kind for
    // CLSID_MONSTER, simple_kind for CLSID_DUMMY_NPC, dark_kind for CLSID_SIMPLE_MONSTER and
    // ziruver_female_kind for CLSID_NOSACH.
    register_manager<object_manager<librarian_kind, 0, 25>>(CLSID_LIBRARIAN);
    register_manager<object_manager<ziruver_kind, 0, 25>>(CLSID_ZIRUVER);
    register_manager<object_manager<ziruver_female_kind, 0, 25>>(CLSID_ZIRUVER_FEMALE);
    register_manager<object_manager<ameba_kind, 0, 25>>(CLSID_AMEBA);
    register_manager<object_manager<simple_kind, 0, 25>>(CLSID_SIMPLE);
    register_manager<object_manager<dark_kind, 0, 25>>(CLSID_DARK);
    register_manager<object_manager<rat_kind, 0, 25>>(CLSID_RAT);
    // Children, women and CLSID_WOMAN_STRIP share woman_kind, so they have the same body and brain
    // classes. The dark child between them has a kind of its own.
    register_manager<object_manager<woman_kind, 0, 25>>(CLSID_KID);
    register_manager<object_manager<darkchild_kind, 0, 25>>(CLSID_DARKCHILD);
    register_manager<object_manager<woman_kind, 0, 25>>(CLSID_WOMAN);
    register_manager<object_manager<woman_kind, 0, 25>>(CLSID_WOMAN_STRIP);
    // From this row to the grizly each kind appears once in the list, so changing one of these
    // aliases affects a single id.
    register_manager<object_manager<anomaly_kind, 0, 25>>(CLSID_ANOMALY);
    register_manager<object_manager<harpy_kind, 0, 25>>(CLSID_HARPY);
    register_manager<object_manager<lurker_kind, 0, 25>>(CLSID_LURKER);
    register_manager<object_manager<watchman_kind, 0, 25>>(CLSID_WATCHMAN);
    register_manager<object_manager<big_mother_kind, 0, 25>>(CLSID_BIG_MOTHER);
    register_manager<object_manager<arahind_kind, 0, 25>>(CLSID_ARAHIND);
    register_manager<object_manager<aqua_male_big_kind, 0, 25>>(CLSID_AQUA_MALE_BIG);
    register_manager<object_manager<aqua_male_small_kind, 0, 25>>(CLSID_AQUA_MALE_SMALL);
    register_manager<object_manager<aqua_female_kind, 0, 25>>(CLSID_AQUA_FEMALE);
    register_manager<object_manager<grizly_kind, 0, 25>>(CLSID_GRIZLY);
    register_manager<object_manager<librarian_kind, 0, 25>>(CLSID_MONSTER);
    register_manager<object_manager<simple_kind, 0, 25>>(CLSID_DUMMY_NPC);
    register_manager<object_manager<dark_kind, 0, 25>>(CLSID_SIMPLE_MONSTER);
    register_manager<object_manager<centity_kind, 1, 25>>(CLSID_PHYSICS_OBJECT_DEPRECATED);
    // Despite the id, this row makes a ragdoll_kind, the same as CLSID_RAGDOLL, and passes its 1.
    // The ids that make simple_kind are CLSID_SIMPLE and CLSID_DUMMY_NPC.
    register_manager<object_manager<ragdoll_kind, 1, 25>>(CLSID_SIMPLE_NPC);
    register_manager<object_manager<ziruver_female_kind, 0, 25>>(CLSID_NOSACH);
    // The hand items start here. object_manager_hud takes two kinds, the world object and its HUD
    // item, then a number that is 0 in each such row. CLSID_WEAPON_AK74 makes the ubludok, as do
    // CLSID_WEAPON_TUMAK and CLSID_WEAPON_UBLUDOK; weapon_ak74_kind is reached through
    // CLSID_WEAPON_AK74_DEPRICATED, CLSID_WEAPON_AK_74, CLSID_WEAPON_AKSU and CLSID_WEAPON_RPK.
    // Check the exact spelling of an id before using it.
    register_manager<object_manager_hud<weapon_ubludok_kind, weapon_ubludok_hud_item_kind, 0>>(CLSID_WEAPON_AK74);
    register_manager<object_manager_hud<weapon_ak74_kind, weapon_ak74_hud_item_kind, 0>>(CLSID_WEAPON_AK74_DEPRICATED);
    register_manager<object_manager_hud<weapon_kind, weapon_hud_item_kind, 0>>(CLSID_WEAPON);
    register_manager<object_manager_hud<weapon_ak74_kind, weapon_ak74_hud_item_kind, 0>>(CLSID_WEAPON_AK_74);
    register_manager<object_manager_hud<weapon_ak74_kind, weapon_ak74_hud_item_kind, 0>>(CLSID_WEAPON_AKSU);
    register_manager<object_manager_hud<weapon_ak74_kind, weapon_ak74_hud_item_kind, 0>>(CLSID_WEAPON_RPK);
    register_manager<object_manager_hud<weapon_ashot_kind, weapon_ashot_hud_item_kind, 0>>(CLSID_WEAPON_ASHOT);
    register_manager<object_manager_hud<weapon_vsv_kind, weapon_vsv_hud_item_kind, 0>>(CLSID_WEAPON_VSV);
    // weapon_ventil_kind serves three ids: this one, CLSID_WEAPON_PREVED and CLSID_WEAPON_VYHLOP.
    // What sets those weapons apart cannot come from their C++ type.
    register_manager<object_manager_hud<weapon_ventil_kind, weapon_ventil_hud_item_kind, 0>>(CLSID_WEAPON_VENTIL);
    register_manager<object_manager_hud<weapon_padonag_kind, weapon_padonag_hud_item_kind, 0>>(CLSID_WEAPON_PADONAG);
    register_manager<object_manager_hud<weapon_ventil_kind, weapon_ventil_hud_item_kind, 0>>(CLSID_WEAPON_PREVED);
    register_manager<object_manager_hud<weapon_ventil_kind, weapon_ventil_hud_item_kind, 0>>(CLSID_WEAPON_VYHLOP);
    // The two kinds of a row are chosen separately: the saiga has its own weapon kind but takes
    // the HUD item of the vsv, so a change to weapon_vsv_hud_item_kind shows on both weapons.
    register_manager<object_manager_hud<weapon_saiga_kind, weapon_vsv_hud_item_kind, 0>>(CLSID_WEAPON_SAIGA);
    register_manager<object_manager_hud<weapon_ubludok_kind, weapon_ubludok_hud_item_kind, 0>>(CLSID_WEAPON_TUMAK);
    register_manager<object_manager_hud<weapon_2012_kind, weapon_2012_hud_item_kind, 0>>(CLSID_WEAPON_2012);
    register_manager<object_manager_hud<weapon_gatling_kind, weapon_gatling_hud_item_kind, 0>>(CLSID_WEAPON_GATLING);
    register_manager<object_manager_hud<weapon_tihar_kind, weapon_tihar_hud_item_kind, 0>>(CLSID_WEAPON_TIHAR);
    register_manager<object_manager_hud<weapon_helsing_kind, weapon_helsing_hud_item_kind, 0>>(CLSID_WEAPON_HELSING);
    register_manager<object_manager_hud<weapon_medved_kind, weapon_medved_hud_item_kind, 0>>(CLSID_WEAPON_MEDVED);
    register_manager<object_manager_hud<weapon_flamethrower_kind, weapon_flamethrower_hud_item_kind, 0>>(CLSID_WEAPON_FLAMETHROWER);
    register_manager<object_manager_hud<weapon_uboynicheg_kind, weapon_uboynicheg_hud_item_kind, 0>>(CLSID_WEAPON_UBOYNICHEG);
    register_manager<object_manager_hud<weapon_uboynicheg_kind, weapon_uboynicheg_hud_item_kind, 0>>(CLSID_WEAPON_BIGUN);
    register_manager<object_manager_hud<weapon_duplet_kind, weapon_duplet_hud_item_kind, 0>>(CLSID_WEAPON_DUPLET);
    register_manager<object_manager_hud<weapon_revolver_kind, weapon_revolver_hud_item_kind, 0>>(CLSID_WEAPON_REVOLVER);
    register_manager<object_manager_hud<weapon_abzac_kind, weapon_abzac_hud_item_kind, 0>>(CLSID_WEAPON_ABZAC);
    register_manager<object_manager_hud<weapon_hellbreath_kind, weapon_hellbreath_hud_item_kind, 0>>(CLSID_WEAPON_HELLBREATH);
    // dynamite_hud_item_kind is shared by five ids: the plain, sticky, flame and C4 dynamite and
    // CLSID_WEAPON_LAUNCHER_TIME. The sticky and C4 rows differ in the world object only; the
    // other three also share dynamite_kind.
    register_manager<object_manager_hud<dynamite_kind, dynamite_hud_item_kind, 0>>(CLSID_WEAPON_DYNAMITE);
    register_manager<object_manager_hud<sticky_dynamite_kind, dynamite_hud_item_kind, 0>>(CLSID_WEAPON_STICKY_DYNAMITE);
    register_manager<object_manager_hud<dynamite_kind, dynamite_hud_item_kind, 0>>(CLSID_WEAPON_FLAME_DYNAMITE);
    register_manager<object_manager_hud<c4_kind, dynamite_hud_item_kind, 0>>(CLSID_WEAPON_C4_DYNAMITE);
    register_manager<object_manager_hud<claymore_kind, claymore_hud_item_kind, 0>>(CLSID_WEAPON_CLAYMORE);
    register_manager<object_manager_hud<macheta_kind, macheta_hud_item_kind, 0>>(CLSID_WEAPON_MACHETA);
    register_manager<object_manager_hud<dagger_kind, dagger_hud_item_kind, 0>>(CLSID_WEAPON_DAGGER);
    register_manager<object_manager_hud<weapon_ubludok_kind, weapon_ubludok_hud_item_kind, 0>>(CLSID_WEAPON_UBLUDOK);
    register_manager<object_manager_hud<dynamite_kind, dynamite_hud_item_kind, 0>>(CLSID_WEAPON_LAUNCHER_TIME);
    register_manager<object_manager_hud<player_map_kind, player_map_hud_item_kind, 0>>(CLSID_PLAYER_MAP);
    register_manager<object_manager_hud<heap_kind, heap_hud_item_kind, 0>>(CLSID_HEAP);
    register_manager<object_manager_hud<lighter_kind, lighter_hud_item_kind, 0>>(CLSID_LIGHTER);
    register_manager<object_manager_hud<shield_kind, shield_hud_item_kind, 0>>(CLSID_SHIELD);
    register_manager<object_manager_hud<gasmask_kind, gasmask_hud_item_kind, 0>>(CLSID_GASMASK);
    register_manager<object_manager_hud<device_kind, device_hud_item_kind, 0>>(CLSID_DEVICE);
    register_manager<object_manager_hud<weapon_item_kind, weapon_item_hud_item_kind, 0>>(CLSID_WEAPON_ITEM);
    register_manager<object_manager_hud<weapon_item_laser_kind, weapon_item_laser_hud_item_kind, 0>>(CLSID_WEAPON_ITEM_LASER);
    // Here and in the next row the id and the kind have different names: NOOBETUBE is the launcher
    // item and NOOBEGUN the shotgun item, so search for both when tracing one of them.
    register_manager<object_manager_hud<weapon_item_launcher_kind, weapon_item_launcher_hud_item_kind, 0>>(CLSID_WEAPON_ITEM_NOOBETUBE);
    register_manager<object_manager_hud<weapon_item_shotgun_kind, weapon_item_shotgun_hud_item_kind, 0>>(CLSID_WEAPON_ITEM_NOOBEGUN);
    register_manager<object_manager_hud<medkit_kind, medkit_hud_item_kind, 0>>(CLSID_MEDKIT);
    register_manager<object_manager_hud<filter_kind, filter_hud_item_kind, 0>>(CLSID_FILTER);
    register_manager<object_manager_hud<charger_kind, charger_hud_item_kind, 0>>(CLSID_CHARGER);
    register_manager<object_manager_hud<nightvision_kind, nightvision_hud_item_kind, 0>>(CLSID_NIGHTVISION);
    // Back to object_manager, now with text ids, and with 1 and 25 in each row to the end. Some
    // texts begin with another whole id, such as "EFFECT" and "EFFECTM" or "STATICPROP" and
    // "STATICPROP_BREAKABLE", and name different kinds, so an id has to be written out in full.
    register_manager<object_manager<entity_as_kind, 1, 25>>(class_id_of("ANIMSCRIPT"));
    register_manager<object_manager<uobject_proxy_kind, 1, 25>>(class_id_of("PROXY"));
    register_manager<object_manager<uobject_effect_kind, 1, 25>>(class_id_of("EFFECT"));
    register_manager<object_manager<u_object_effect_mleaf_kind, 1, 25>>(class_id_of("EFFECTM"));
    register_manager<object_manager<uobject_static_kind, 1, 25>>(class_id_of("STATICPROP"));
    register_manager<object_manager<uobject_static_breakable_kind, 1, 25>>(class_id_of("STATICPROP_BREAKABLE"));
    register_manager<object_manager<soft_entity_kind, 1, 25>>(class_id_of("SOFT_ENTITY"));
    register_manager<object_manager<soft_entity_inst_kind, 1, 25>>(class_id_of("SOFT_ENTITY_INST"));
    register_manager<object_manager<force_field_kind, 1, 25>>(class_id_of("FORCE_FIELD"));
    register_manager<object_manager<uobject_vs_kind, 1, 25>>(class_id_of("VISUALSCRIPT"));
    register_manager<object_manager<uobject_vs_ref_kind, 1, 25>>(class_id_of("VISUALSCRIPT_REF"));
    register_manager<object_manager<uobject_aipoint_kind, 1, 25>>(class_id_of("O_AIPOINT"));
    register_manager<object_manager<uobject_interest_kind, 1, 25>>(class_id_of("O_INTEREST"));
    register_manager<object_manager<uobject_zone_kind, 1, 25>>(class_id_of("O_BASEZONE"));
}
