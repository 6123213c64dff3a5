/*
 * Turns one activation into a run of copy requests for the network core and reports the copies
 * that come back. do_clone resolves the source once and the place anew for each request;
 * send_clone checks both, reserves the cover and hands the prepared entity items to the core,
 * which later calls net_clone. In action_clone that call records and labels the copy before
 * signal_made fires the outputs. The load functions must read their fields in the order in which
 * the save functions write them.
 */
#include "vs_blocks/motion/vs_clone_action.h"

#include "ai/cover/ucover.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/level/level_objects.h"
#include "network/net_core.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/vs/entity_link_field.h"
#include "vEdiroz/engine/cengine.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

// The first target behind the pin when it lives, else the link's object.
gtl::weak_ptr<uobject> first_living(const pin_output& out, u_link& link)
{
    // A target behind the pin that no longer lives counts as none, so the link is asked just as if
    // nothing were found there.
    gtl::weak_ptr<uobject> found = target_ref::get_target(out, 0, 0, 0);
    if (living_object(found))
        return found;
    return link.object();
}

} // namespace

// ---- the shared machinery ---------------------------------------------------------

action_clone_base::~action_clone_base()
{
    timer_queue& timers = engine.timing().queue();
    // One "cloned" is queued per copy made, so several may be pending for this block. The loop
    // goes on until remove finds no more, since a callback left behind would call into a destroyed
    // block.
    while (timers.remove(cloned_callback())) {
    }
}

gtl::weak_ptr<uobject> action_clone_base::new_parent() const
{
    return target_ref::get_target(parent_out, 0, 0, 0);
}

serializable_callback action_clone_base::cloned_callback() const
{
    return serializable_callback::bind<&action_clone_base::cloned>(const_cast<action_clone_base*>(this),
                                                                  serializable_callback::mark_block);
}

void action_clone_base::do_clone()
{
    const gtl::weak_ptr<uobject> from = source();
    // A count of 0 sends nothing, and then neither "ok" nor "fail" comes.
    for (u32 i = 0; i < count; ++i) {
        gtl::weak_ptr<uobject> at;
        gtl::weak_ptr<ucover::cover> cover;
        // The result is not needed here, because send_clone tests the object and the cover itself
        // and signals "fail" when both are missing.
        position(at, cover);
        send_clone(from, at, cover);
    }
}

void action_clone_base::send_clone(const gtl::weak_ptr<uobject>& from, const gtl::weak_ptr<uobject>& at,
                                   const gtl::weak_ptr<ucover::cover>& cover)
{
    uobject* original = living_object(from);
    ucover::cover* reserved = cover.get();
    // The test is made per request: with count 3 and no source, "fail" is signalled three times.
    if (!original || (!living_object(at) && !reserved)) {
        fail.signal();
        return;
    }
    if (reserved) {
        // The sum is taken in 64 bits so that it cannot wrap to an early time. At engine time
        // 4294967040 a delay of 10000 gives 4294977040, which is above 4294967295 and is stored as
        // 4294967295.
        const u64 until = u64(engine.timing().engine_time()) + cover_reuse_delay;
        reserved->next_lock = until > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(until);
    }
    // The cover is already reserved at this point, on a client too. Without the network core or
    // the entity registry, or on a client, the request ends here without "fail".
    if (!unet || unet->is_client() || !g_entities)
        return;
    const gtl::weak_ptr<uobject> holder = new_parent();
    const uobject* holding = holder.get();
    net_core::clone_origin origin;
    origin.block = this;
    origin.spawn = spawn();
    origin.team = team;
    origin.player = place();
    u_vector<net_clone_item> items;
    // The items are prepared from the original together with the id of the new parent; no_id
    // stands in when "parent" yields no object.
    g_entities->e_clone_prepare(*original, items, holding ? holding->id : entities_core::no_id);
    unet->send_clone(from, items, at, cover, holder, flags & flag_request, origin);
    // Whatever the network core did not take over goes back.
    g_entities->e_clone_unprepare(items);
}

u32 action_clone_base::place() const
{
    if (place_out.size() == 0 || !unet)
        return net_core::clone_origin::no_player;
    return unet->find_player_idx(target_ref::get_target(place_out, 0, 0, 0));
}

void action_clone_base::net_clone(const gtl::weak_ptr<uobject>& source, const gtl::weak_ptr<uobject>& clone)
{
    (void)source, (void)clone;
    signal_made();
}

void action_clone_base::signal_made()
{
    ok.signal();
    engine_timing& timing = engine.timing();
    // "cloned" goes through the timer queue and so comes apart from "ok": at engine time 5000 it
    // is due at 5001.
    timing.queue().add(cloned_callback(), timing.engine_time() + 1);
}

void action_clone_base::cloned()
{
    cloned_out.signal();
}

void action_clone_base::load_spawn_data(u_archive& in)
{
    const u8 stored_team = in.r_u8(0, "team");
    const u8 stored_flags = in.r_bool8(0, "flags0");
    if (in.failed())
        return;
    team = stored_team;
    // Bits other than the two known ones are dropped: a stored 0x07 becomes 0x03. Team and flags
    // are set only after both reads succeeded.
    flags = stored_flags & (flag_request | flag_respawn);
}

void action_clone_base::save_spawn_data(u_archive& out) const
{
    out.w_u8(0, "team", "u8", team);
    out.w_bool8_bits(0, "flags0", "bool8", flags & (flag_request | flag_respawn));
}

// ---- the level designer's block ----------------------------------------------------

entity::object_ref action_clone::get_target_entity(pin_input* pin) const
{
    (void)pin;
    return last_clone;
}

gtl::weak_ptr<uobject> action_clone::source() const
{
    return first_living(src, source_link);
}

bool action_clone::position(gtl::weak_ptr<uobject>& object, gtl::weak_ptr<ucover::cover>& cover)
{
    object = first_living(pos, position_link);
    // The cover comes from the pin alone; the position link can supply only an object.
    cover = target_ref::get_target_cover(pos, 0);
    return living_object(object) || cover.get();
}

void action_clone::net_clone(const gtl::weak_ptr<uobject>& source, const gtl::weak_ptr<uobject>& clone)
{
    (void)source;
    // Set before signal_made, so a block that reacts to "ok" by asking through "Clone ref" already
    // gets this copy and not the one before.
    last_clone = clone;
    if (tag.size() > 0)
        if (uobject* copy = clone.get())
            copy->add_label(tag);
    signal_made();
}

void action_clone::enumerate_input_pins(input_enumerator each)
{
    each(activate, "activate");
    each(clone_ref, "Clone ref");
}

void action_clone::enumerate_output_pins(output_enumerator each)
{
    each(src, "src");
    each(pos, "pos");
    each(parent_out, "parent");
    each(ok, "ok");
    each(fail, "fail");
    each(cloned_out, "cloned");
}

void action_clone::load_dynamic(u_archive& in, u16 version)
{
    entity_t<action_clone_base>::load_dynamic(in, version);
    // The fields go into locals first, so an archive that fails halfway changes none of this
    // class's settings.
    const u32 stored_delay = in.r_u32(0, "cover_reuse_delay");
    const u8 stored_count = in.r_u8(0, "count");
    const str_shared stored_tag = in.r_str(0, "tag");
    const u_link stored_source = read_entity_link(in, "source");
    const u_link stored_position = read_entity_link(in, "position");
    if (in.failed()) {
        rlog("!G script [%s]: damaged clone block, defaults kept", dbg_script());
        return;
    }
    cover_reuse_delay = stored_delay;
    count = stored_count;
    tag = stored_tag;
    source_link = stored_source;
    position_link = stored_position;
}

void action_clone::save_dynamic(u_archive& out) const
{
    entity_t<action_clone_base>::save_dynamic(out);
    out.w_u32(0, "cover_reuse_delay", "u32", cover_reuse_delay);
    out.w_u8(0, "count", "u8", count);
    out.w_str(0, "tag", "stringz", tag);
    write_entity_link(out, "source", source_link);
    write_entity_link(out, "position", position_link);
}

void action_clone::load_active(u_archive& in, u16 version)
{
    entity_t<action_clone_base>::load_active(in, version);
    const u16 stored = in.r_u16(0, "_last_cloned");
    if (in.failed()) {
        rlog("!G script [%s]: damaged clone state, no last copy kept", dbg_script());
        // Unlike the settings above, the old value is not kept on failure: a copy remembered from
        // before the load would not belong to the loaded state.
        last_clone = {};
        return;
    }
    last_clone = entity_of_id(stored);
}

void action_clone::save_active(u_archive& out) const
{
    entity_t<action_clone_base>::save_active(out);
    out.w_u16(0, "_last_cloned", "u16", entity_id_of(last_clone));
}

} // namespace vs
