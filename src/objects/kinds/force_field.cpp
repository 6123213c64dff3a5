/*
 * Keeps a force field in the physics world in step with a level object's record and volumes.
 * Loading fills ff_data, then its shapes, and rebuild turns them into a field; without shapes
 * there is none. Moves and toggles are passed on while m_field is set, and unloading, destruction
 * and rebuilding all give the field back through release_field.
 */
#include "objects/kinds/force_field.h"

#include <cmath>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "physics/world/physics_world.h"

namespace {

constexpr u32 max_volumes = 65535;

void read_volume(u_archive& record, icform_shape::shape_def& out)
{
    out.kind = record.r_u32(0, "type");
    out.pose = record.r_pose(0, "pose");
    out.center = record.r_vec3f(0, "center");
    out.radius = record.r_fp32(0, "radius");
    out.height = record.r_fp32(0, "height");
}

bool finite_volume(const icform_shape::shape_def& v)
{
    const float values[] = {v.center.x, v.center.y, v.center.z, v.radius, v.height, v.pose.c.x, v.pose.c.y,
                            v.pose.c.z, v.pose.i.x, v.pose.j.y, v.pose.k.z};
    for (float each : values)
        if (!std::isfinite(each))
            return false;
    return true;
}

} // namespace

force_field::~force_field() { release_field(); }

bool force_field::load_volumes(u_archive& in, icform_shape::shape_list& out)
{
    out.clear();
    auto rows = in.r_array(0, "volumes", "volume_%02d");
    if (in.failed()) {
        rlog("! force field: the volume list is damaged; none are kept");
        return false;
    }
    // No array and no read failure means an object without volumes, which is a valid result.
    if (!rows)
        return true;
    if (rows->count() > max_volumes) {
        rlog("! force field: %u volumes are more than a list holds; none are kept", rows->count());
        return false;
    }
    u32 read = 0;
    for (auto* row = rows->next(); *row; row = rows->next(), ++read) {
        icform_shape::shape_def* next = out.emplace_back();
        // Stopping here leaves read below the claimed count, so the check after the loop drops the
        // whole list.
        if (!next)
            break;
        read_volume(**row, *next);
        // A volume that is not finite would reach every touched body.
        if (!finite_volume(*next)) {
            rlog("! force field: volume %u is not finite; it is left out", read);
            // The record still counts in read, so leaving out one of three volumes gives read = 3
            // and keeps the other two.
            out.pop_back();
        }
    }
    if (read < rows->count() || in.failed()) {
        rlog("! force field: the volume list claims %u records and the data end before them; none are kept",
             rows->count());
        out.clear();
        return false;
    }
    return true;
}

void force_field::save_volumes(u_archive& out, const icform_shape::shape_list& volumes)
{
    // The count is fixed before any record is written, and load_volumes later refuses a list that
    // holds fewer records than it claims.
    auto rows = out.w_array(0, "volumes", "volume_%02d", volumes.size());
    for (const icform_shape::shape_def& v : volumes) {
        auto row = rows->next();
        if (!*row)
            break;
        u_archive& record = **row;
        record.w_u32(0, "type", "u32", v.kind);
        record.w_pose(0, "pose", "pose, matrix", v.pose);
        record.w_vec3f(0, "center", "vec3f", v.center);
        record.w_fp32(0, "radius", "fp32", v.radius);
        record.w_fp32(0, "height", "fp32", v.height);
    }
}

void force_field::load_dynamic(u_archive& in, u16 version)
{
    uobject::load_dynamic(in, version);
    ff_data.load_dynamic(in);
    // The result can be ignored because a refused list is left empty, and rebuild then makes no
    // field. rebuild comes last since the new field reads this record.
    load_volumes(in, ff_data.shapes);
    rebuild();
}

void force_field::save_dynamic(u_archive& out)
{
    uobject::save_dynamic(out);
    ff_data.save_dynamic(out);
    save_volumes(out, ff_data.shapes);
}

void force_field::unload_dynamic()
{
    release_field();
    uobject::unload_dynamic();
}

void force_field::update_xform(u32 time, _matrix& out)
{
    uobject::update_xform(time, out);
    if (m_field)
        m_field->update_xform();
}

void force_field::force_transform(const _matrix& m, int mode)
{
    uobject::force_transform(m, mode);
    if (m_field)
        m_field->update_xform();
}

// The world is told while m_field still holds its reference; the pointer is dropped afterwards.
// Clearing it makes a second call harmless, as when the destructor follows unload_dynamic.
void force_field::release_field()
{
    if (m_field)
        g_physics_world->destroy_force_field(m_field.get());
    m_field = nullptr;
}

void force_field::rebuild()
{
    release_field();
    if (!ff_data.shapes.empty())
        m_field = g_physics_world->create_force_field(gtl::weak_ptr<uobject>(this));
}

void force_field::vs_action_toggle(int mode)
{
    // With mode 2 the record's bit decides: if set, on becomes false and the bit is cleared. The
    // record changes even without a field, so one built later finds the current state.
    const bool on = mode == 0 || (mode == 2 && !ff_data.has(force_field_data::flag_active));
    ff_data.type_word = u16(on ? ff_data.type_word | force_field_data::flag_active
                               : ff_data.type_word & ~force_field_data::flag_active);
    if (m_field)
        m_field->activate(on);
}
