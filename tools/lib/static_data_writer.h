#pragma once
// Static-data records of "content\config.bin": the shared parameters of an
// object kind for one static-data id, as the kind's object manager reads
// them (vEdiroz/spawning/object_managers.h).
//
//   config.chunk(vfx::static_data_chunk_id(CLSID_ENTITY, CLSID_ENTITY, 7),
//                vfx::static_data_record({.caption = "crate", .collideable = true}));
//
// A record is a u16 version and then the fields of uobject::static_params:
// "caption" inside the section "__edit", then five one-byte booleans and the
// float "usage_distance".

#include <string>

#include "content_writers.h"

namespace vfx {

struct static_params_fields {
    u16 version = 1;
    std::string caption = {};
    bool editable = false;
    bool visible_for_ai = false;
    bool block_ai_los = false;
    bool accept_fast_explosion = false;
    bool collideable = false;
    float usage_distance = 0;
};

// "content\scripts\static_data\<manager>_<class>_<static id>.bin", the hex
// digits in lower case.
std::string static_data_chunk_name(u32 manager_class_id, u32 class_id, u32 static_id);
u32 static_data_chunk_id(u32 manager_class_id, u32 class_id, u32 static_id);

bytes static_data_record(const static_params_fields& fields);

// A gameplay entity's record: the object's fields, then its own.
struct entity_static_fields {
    std::string collision_sound = {};
    std::string collision_track = {};
    u32 collision_interval = 0;
    float collision_move = 0;
    float attach_threshold = 0;
    float attach_armor = 0;
};

bytes entity_static_data_record(const static_params_fields& object, const entity_static_fields& entity);

} // namespace vfx
