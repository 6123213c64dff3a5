#pragma once
// What the pneumatic weapons' tests share: a reader over written bytes and
// a firearm record of a class from the writers, with no view model.

#include <string>

#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "game_data/weapon_data_writer.h"
#include "support/level_doubles.h"

namespace pneumatic_records {

inline u_archive_ptr reader_of(const vfx::bytes& data)
{
    return create_u_archive_stream(support::owning_reader(data.data(), data.size()));
}

// The record of `class_name` in static-data version `version` and archive
// layout `options`; the view model's bones are left unnamed.
inline vfx::bytes record_of(const std::string& class_name, u16 version, u8 options, const vfx::firearm_fields& fields)
{
    vfx::weapon_record_fields weapon;
    weapon.version = version;
    weapon.hud_fire_bone = weapon.hud_shell_bone = "";
    return vfx::firearm_static_record(class_name, weapon, fields, options);
}

} // namespace pneumatic_records
