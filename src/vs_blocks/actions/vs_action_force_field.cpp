/*
 * Overwrites the tuning of a target's force field with the block's own record, then has the live
 * field rebuild from it. Targets of another type are left alone.
 */
#include "vs_blocks/actions/vs_action_force_field.h"

#include "objects/base/uobject.h"
#include "physics/force_fields/force_field.h"

namespace vs {

void action_force_field::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    record.load_dynamic(in);
}

void action_force_field::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    record.save_dynamic(out);
}

void action_force_field::execute(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    iforce_field* part = found ? found->dcast_iforce_field() : nullptr;
    if (!part || part->ff_data.type() != record.type())
        return;
    // A field simulated from this record is read by the simulator thread
    // under the field's lock: the record changes under it too.
    uphysics::i_ph_force_field* field = part->counted_field();
    // Null when there is no field or it is of another kind; the copy then runs without a lock.
    base_force_field* simulated = field ? field->is_base_force_field() : nullptr;
    if (simulated)
        simulated->write_lock();
    force_field_data& data = part->ff_data;
    for (u32 i = 0; i < force_field_data::param_count; ++i)
        data.params[i] = record.params[i];
    data.rotation_power = record.rotation_power;
    // Bits outside the mask stay the target's: 0x8001 with a record word of 0x7F05 becomes 0xFB01.
    data.type_word = u16((data.type_word & ~copied_bits) | (record.type_word & copied_bits));
    if (simulated)
        simulated->write_unlock();
    if (field)
        field->update_by_data();
    // Also reached by a matching object without a field, whose stored data alone changed.
    on_end();
}

} // namespace vs
