/*
 * Lets headers name these types in pointers, references and function signatures without pulling in
 * their definitions. Apart from the enum, what is declared here is incomplete: a source that calls
 * a member, needs a size or deletes an object must include the defining header first. The same
 * goes for converting a kind to uobject, since a bare declaration does not tell the compiler about
 * base classes.
 */
#pragma once
// Forward declarations of every type that the world object's interface
// names: the kinds its virtual casts return and the parameter types of its
// operations. Subsystems that land a kind or a parameter type define it in
// their own folder; uobject.h never changes for them.

#include "core/types.h"
#include "physics/world/hit_info.h"

// The kinds behind the virtual casts.
class ameba;
class aqua_female;
class aqua_male_base;
class aqua_male_big;
class aqua_male_small;
class arahind;
class arrow;
class base_brain_unit;
class base_npc;
class big_mother;
class biomass_large;
class breakable_advanced;
class breakable_ice;
class broadened_lian;
class bush;
class bush_zone;
class centity;
class cexplosive;
class claymore;
class claymore_zone;
class cnet_input;
class coloranim;
class dagger;
class dark;
class device;
class drezina;
class drezina_hand;
class dynamite;
class filter;
class gasmask;
class grizly;
class harpy;
class headquarter;
class heap;
class heap_zone;
class human;
class iforce_field;
class iinventory_item;
class inventory_item;
class inventory_owner;
class isoft_entity;
class iwaterzone;
class kulemet;
class ladder;
class lamp;
class lian;
class loot_source;
class lurker;
class medkit;
class missile_weapon;
class monster;
class nightvision;
class patrol_point;
class player_timer_entity_base;
class ragdoll;
class entity_as;
class siege_bomb;
class soft_entity;
class soft_entity_inst;
class station;
class station_stand;
class stretchy_man;
class torchlight;
class ui_entity;
class uobject_aipoint;
class uobject_effect;
class uobject_interest;
class uobject_particles;
class uobject_proxy;
class uobject_restrictor;
class uobject_static;
class uobject_static_breakable;
class uobject_vs;
class uobject_zone;
class watchman;
class waterzone;
class weapon;
class weapon_2012;
class weapon_5_45;
class weapon_ak74;
class weapon_ammo;
class weapon_hellbreath;
class weapon_item;
class weapon_item_laser;
class weapon_item_launcher;
class weapon_launcher;
class weapon_magazined;
class weapon_shotgun;
class web;
class web_zone;
class ziruver;
class ziruver_female;
class animated_channeled;
class animated_planned;
class chud_item_container;
class cplayer;
class uobject;

// Parameter types of the interface.
class aux_data;
class cphysics_shell;
// The pathfinding kit's (src/ai/nav/nav_kit.h).
namespace nav {
// These must be declared inside their namespace: a global declaration of the same name would be a
// different, unrelated type. The using lines below then let the interface name them unqualified.
class iAgent;
class iMesh;
class iObstacleSet;
class iShape;
} // namespace nav
using nav::iAgent;
using nav::iMesh;
using nav::iObstacleSet;
using nav::iShape;
class mov_control;
class mov_control_nx;
class u_archive;
namespace uskeleton {
class skeleton;
}
class u_object_root_mover;
class vs_callback_list;
// The class or struct keyword should match the definition. The language accepts a mismatch, but
// Microsoft's compiler encodes the keyword in linker names, so signatures could fail to link.
struct e_static_weapon_params;
struct hit_info;
struct hit_trigger;
struct interest_info;
struct parent_context;
struct play_motion_data;
struct play_motion_params;
class serializable_callback;
class serializable_vs_callback;

namespace ground {
struct pos;
}
namespace ucover {
class cover;
}
namespace uskeleton {
struct time_tag;
struct blend;
class motion;
// The parameter list must agree with the definition. A signature may name an instance of the
// template, but creating one needs the full header.
template <u32 Words>
class variant_t;
}
namespace uscheduler_spu {
struct renderstate;
struct rcommit;
class rcommit_list;
}
namespace vfs {
class ireader;
class istorage;
}
namespace vs {
class block;
class core;
class iaction_attraction;
class iaction_force;
class iaction_explode;
class iaction_hit;
class iaction_play_cameraeffect;
class iaction_play_coloranim;
class iaction_play_motion;
class iaction_play_particle_modifier;
class iaction_play_particles;
class iaction_play_particles_ex;
class iaction_play_sound;
class iaction_scheduler_register;
class iaction_set_aux_value;
class action_destroy;
class action_move;
class iaction_turn_light;
class action_net_prop;
class action_check_threat;
// The fixed underlying type is what permits declaring an enum ahead of its values, and it makes
// the size known, so it can be passed by value here. The definition must repeat the same type; the
// enumerators are usable only after it.
enum eforce_looped : u8;
}
namespace urender {
class model;
}
