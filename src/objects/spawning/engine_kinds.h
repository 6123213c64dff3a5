#pragma once
// The object kinds of the object model, as the class registry makes them.
// See the plug-in rule in objects/spawning/object_factory.h: a kind lands by
// changing its alias line to its class; until then the alias is a
// placeholder.

#include "objects/effects/u_object_effect_mleaf.h"
#include "objects/effects/uobject_effect.h"
#include "objects/effects/uobject_particles.h"
#include "objects/kinds/anim_entity.h"
#include "objects/kinds/centity.h"
#include "objects/kinds/entity_as.h"
#include "objects/kinds/force_field.h"
#include "objects/kinds/ragdoll.h"
#include "objects/kinds/uobject_aipoint.h"
#include "objects/kinds/uobject_interest.h"
#include "objects/kinds/uobject_proxy.h"
#include "objects/kinds/uobject_static.h"
#include "objects/kinds/uobject_static_breakable.h"
#include "objects/kinds/uobject_vs.h"
#include "objects/kinds/uobject_zone.h"
#include "objects/spawning/placeholder_kind.h"

using uobject_particles_kind = uobject_particles;
using centity_kind = centity;
using anim_entity_kind = anim_entity;
using ragdoll_kind = ragdoll;
using entity_as_kind = entity_as;
using uobject_proxy_kind = uobject_proxy;
using uobject_effect_kind = uobject_effect;
using u_object_effect_mleaf_kind = u_object_effect_mleaf;
using uobject_static_kind = uobject_static;
using uobject_static_breakable_kind = uobject_static_breakable;
using soft_entity_kind = placeholder_kind<uobject>;
using soft_entity_inst_kind = placeholder_kind<uobject>;
using force_field_kind = force_field;
using uobject_vs_kind = uobject_vs;
using uobject_vs_ref_kind = uobject_vs_ref;
using uobject_aipoint_kind = uobject_aipoint;
using uobject_interest_kind = uobject_interest;
using uobject_zone_kind = uobject_zone;
