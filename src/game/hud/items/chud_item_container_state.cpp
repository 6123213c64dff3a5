// The container's saved state (objects/base/chud_item.h) and the player's
// hands: what a hud item container keeps across saves, and the arms the
// level's player shows when an item plays a hud motion outside hud mode.

#include "objects/base/chud_item.h"

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/items/player_items.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr u8 flag_running = 0x01, flag_notify = 0x02, flag_hud_mode = 0x04, flag_activated = 0x08,
             flag_borrowed = 0x10;

u32 container_now()
{
    return engine.timing().engine_time();
}

// Skips a saved value that has no place in the container.
void skip_container_value(u_archive& in)
{
    uskeleton::variant spare;
    spare.load(in);
}

} // namespace

void chud_item_container::save_active(u_archive& out) const
{
    const u32 at = container_now();
    out.w_u32(0, "_anim_time", "u32", encode_time(m_anim_start_time, at));
    out.w_u32(0, "_anim_end_time", "u32", encode_time(m_anim_end_time, at));
    const u8 flags = (m_running ? flag_running : 0) | (m_notify ? flag_notify : 0) |
                     (m_hud_mode ? flag_hud_mode : 0) | (m_activated ? flag_activated : 0) |
                     (shown_item_saved() ? flag_borrowed : 0);
    out.w_u8(0, "flags0", "bool8", flags);
    out.w_str(0, "_anim", "stringz", m_anim_name);
    out.w_u32(0, "_anim_mark", "u32", u32(m_anim_tag));
    out.w_u32(0, "_param_values", "u32", m_params.size());
    for (const uskeleton::variant& value : m_params)
        value.save(out);
    serializable_callback::serialize(out, "_vs_finish", &m_vs_finish);
    if (shown_item_saved())
        m_hud_item->save_active(out);
}

bool chud_item_container::shown_item_saved() const
{
    // A load borrows the item shown, bound to its model's sequences, and so
    // reads the state of a shown item: one only lent for a moment (never
    // bound) is not saved as borrowed.
    return m_hud_item && m_hud_item_shown;
}

void chud_item_container::load_active(u_archive& in, u16 version)
{
    const u32 at = container_now();
    m_anim_start_time = decode_time(in.r_u32(0, "_anim_time"), at);
    m_anim_end_time = decode_time(in.r_u32(0, "_anim_end_time"), at);
    const u8 flags = in.r_u8(0, "flags0");
    m_running = flags & flag_running;
    m_notify = flags & flag_notify;
    m_hud_mode = flags & flag_hud_mode;
    m_activated = flags & flag_activated;
    m_anim_name = in.r_str(0, "_anim");
    m_anim_tag = s32(in.r_u32(0, "_anim_mark"));
    size_params();
    const u32 count = in.r_u32(0, "_param_values");
    // A value is at least its kind byte.
    if (in.failed() || u64(count) > u64(in.unread() > 0 ? in.unread() : 0)) {
        rlog("! hud item container %s: %u parameter values do not fit the saved data", debug_name().c_str(), count);
        in.fail("hud item container: %u parameter values past the end", count);
        return;
    }
    for (u32 i = 0; i < count && !in.failed(); ++i) {
        if (i < m_params.size())
            m_params[i].load(in);
        else
            skip_container_value(in);
    }
    m_vs_finish = serializable_callback();
    serializable_callback::deserialize(in, "_vs_finish", &m_vs_finish);
    if (!in.failed() && (flags & flag_borrowed))
        load_borrowed_item(in, version);
}

void chud_item_container::load_borrowed_item(u_archive& in, u16 version)
{
    // The item's state follows in the kind's own layout, which only the
    // item itself can read: one lent to another container now (a save
    // holds at most one borrower of a kind, so the data is damaged) leaves
    // the rest of this record unread.
    chud_item* item = create_hud_item(1);
    if (!item) {
        rlog("! hud item container %s: the saved hud item cannot be borrowed", debug_name().c_str());
        in.fail("hud item container: the saved hud item is not to be had");
        return;
    }
    item->load_active(in, version);
}

// ---- the player's hands ----------------------------------------------------------------------------

void chud_item_container::create_player_hands(bool show)
{
    if (!m_hud_mode && show && !is_hidden())
        create_player_hands();
}

void chud_item_container::create_player_hands()
{
    uobject* player = g_level ? g_level->player() : nullptr;
    cplayer* local = player ? player->dcast_cplayer() : nullptr;
    if (!local)
        return;
    player_items& items = local->items();
    player_arms& arms = items.arms();
    if (!arms.is_hidden())
        (void)arms.create_hud_item(1);
    player_timer_base& watch = items.shown_watch();
    if (!watch.is_hidden())
        (void)watch.create_hud_item(1);
}
