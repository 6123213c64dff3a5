#pragma once
// The block registry: every script block type, known by its type id (the
// CRC-32 of its type name, u_identifier with string type 2), maps to an
// object manager that makes blocks of one class, fresh or as a copy.
//
// Graph loading creates each stored block through the manager found by its
// id; shared scripts clone their blocks through the manager of each block's
// own id. The registry is filled once at start-up by vs_register() (the
// block library) and only read afterwards:
//
//   vs_register_block<vs::delay>("logic/delay", "logic/delay[D]");
//   if (const auto* manager = vs_object_factory().find(id))
//       block = manager->object_instance();      // carries `id`
//
// The registry itself is the graphs' visual::object_factory
// (animation/visual/object_factory.h).
//
// Threads: registration on the main thread during start-up; lookups from
// any thread once filled, without a lock, while nothing registers.

#include <memory>

#include "animation/visual/object_factory.h"
#include "core/strings/str_shared.h"
#include "core/strings/u_identifier.h"
#include "core/types.h"

namespace vs {
class block;
}

// The one registry of the script blocks; empty until vs_register() runs.
visual::object_factory<vs::block>& vs_object_factory();

// Shut-down: deletes every manager and frees the table.
void vs_object_factory_destroy();

// Makes the manager of one block class; a row of a registration table.
using vs_manager_maker = visual::object_manager_i<vs::block>* (*)(u32 clsid, str_shared editor_path);

template <class T>
visual::object_manager_i<vs::block>* vs_make_manager(u32 clsid, str_shared editor_path)
{
    return new visual::object_manager<T, vs::block>(clsid, static_cast<str_shared&&>(editor_path));
}

// Registers the manager that `make` makes under the id of `type_name`, with
// its editor path (null: none). The type name is interned with string
// type 2, so that a block's type name can be found again from its id.
void vs_register_block(const char* type_name, const char* editor_path, vs_manager_maker make);

template <class T>
void vs_register_block(const char* type_name, const char* editor_path)
{
    vs_register_block(type_name, editor_path, &vs_make_manager<T>);
}
