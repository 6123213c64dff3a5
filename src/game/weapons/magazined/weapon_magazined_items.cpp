// The magazine weapon's attachments: the installed list its weapon_item
// children join and leave, the sets of keys still being attached or
// removed, and the queries over the installed attachments.

#include <algorithm>

#include "core/math/constants.h"
#include "game/weapons/attachments/weapon_item.h"
#include "game/weapons/attachments/weapon_item_laser.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "objects/base/parent_context.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/game/igame.h"

namespace {

// The static-data key of an attachment (0xFFFFFFFF before its record).
u32 key_of(const uobject& item)
{
    // Items without a record all yield the same 0xFFFFFFFF, so a comparison of keys treats any two
    // of them as equal.
    return item.params ? item.params->info.static_id : 0xFFFFFFFFu;
}

// Takes out one occurrence only: erasing 7 from {7, 9, 7} leaves one 7 and the 9, so a key entered
// twice stays pending until it has been processed twice. A key that is not in the set changes
// nothing.
void erase_first(u_vector<u32>& keys, u32 key)
{
    for (u32 i = 0; i < keys.size(); ++i)
        if (keys[i] == key) {
            keys.erase(i);
            return;
        }
}

} // namespace

// Null comes back both for an index past the end and for an entry whose reference is empty, so
// callers test the result even when their index is in range.
weapon_item* weapon_magazined::installed_item(u32 index) const
{
    // Only add_attaches fills the list, with weapon items: a live entry is
    // one, so the selectors that walk it every query need no virtual cast.
    uobject* item = index < installed_items.size() ? installed_items[index].get() : nullptr;
    return static_cast<weapon_item*>(item);
}

void weapon_magazined::add_attaches(weapon_item* item)
{
    if (!installed_items.push_back(object_ref(static_cast<uobject*>(item))))
        rlog("! %s: the attachment list is full", name().c_str());
    on_attach_added(item);
}

// Stops at the first entry that holds the item, because erasing shifts the later entries under the
// loop's index. An item that is not listed leaves the list as it was.
void weapon_magazined::remove_attaches(weapon_item* item)
{
    for (u32 i = 0; i < installed_items.size(); ++i)
        if (installed_items[i].get() == static_cast<uobject*>(item)) {
            // erase keeps the order the attachments are asked in.
            installed_items.erase(i);
            return;
        }
}

// Records the item's key, not the item, in the set that `adding` selects. The entry stays until
// set_item_processed is called with the same flag; duplicates are not filtered here.
void weapon_magazined::set_item_processing(const weapon_item& item, bool adding)
{
    if (!(adding ? adding_keys : removing_keys).push_back(key_of(item)))
        rlog("! %s: too many attachments in change", name().c_str());
    ui_render = false;
}

// Does nothing when the key is not pending, which lets add_child and remove_child call it for
// every weapon item without asking first.
void weapon_magazined::set_item_processed(const weapon_item& item, bool adding)
{
    erase_first(adding ? adding_keys : removing_keys, key_of(item));
}

// Clears the pending key, replaces an installed attachment of the same key when the item arrives
// at its point, then lists the item and tries to activate it. An item that arrives elsewhere is
// sent on to its point through attach.
void weapon_magazined::add_child(uobject* child, const parent_context& context)
{
    weapon::add_child(child, context);
    weapon_item* item = child->dcast_weapon_item();
    if (!item)
        return;
    set_item_processed(*item, true);
    const bool at_point = context.has(parent_context::to_point);
    if (at_point && g_entities)
        for (u32 i = 0; i < installed_items.size(); ++i)
            if (uobject* other = installed_items[i].get(); other && key_of(*other) == key_of(*child))
                g_entities->e_destroy(installed_items[i], 0);
    // Must follow the loop above: were the item listed earlier, it would match its own key there
    // and be destroyed as its own predecessor.
    add_attaches(item);
    item->attacher = object_ref(static_cast<uobject*>(this));
    // An item that does not activate stays listed and keeps its attacher, but it is neither moved
    // to its point nor followed by a magazine check.
    if (!item->try_activate(false))
        return;
    // Three outcomes from here: away from the point, the item is attached and the magazine check
    // is queued; at the point with switch_0, only the check is queued; at the point without
    // switch_0, nothing more happens.
    if (!at_point) {
        // The key is pending before the attach, whose own add_child (at the
        // point) takes it out again once the item has arrived there.
        set_item_processing(*item, true);
        attach(object_ref(child), item->item_params().attach_hud_loc, m43f_identity, 0, 0, 0);
    } else if (!context.has(parent_context::switch_0)) {
        return;
    }
    if (g_game) {
        const serializable_callback check = magazined_callback(call_on_magazine_check);
        // Removing before adding leaves one entry for the check when several attachments join
        // before it has run.
        g_game->frame_callbacks.remove(check);
        g_game->frame_callbacks.add(check);
    }
}

void weapon_magazined::remove_child(uobject* child, const parent_context& context)
{
    weapon::remove_child(child, context);
    weapon_item* item = child->dcast_weapon_item();
    if (!item)
        return;
    set_item_processed(*item, false);
    remove_attaches(item);
    // The attacher is cleared before deactivate, so the item no longer refers to this weapon while
    // it shuts down.
    item->attacher = {};
    item->deactivate();
}

uobject* weapon_magazined::get_laser() const
{
    // This gate comes first: with the laser kind disabled the result is null even if a laser is
    // installed. The search itself does not ask whether the laser is activated.
    if (!check_attach_enable(laser_kind))
        return nullptr;
    for (const object_ref& installed : installed_items)
        if (uobject* item = installed.get(); item && item->dcast_weapon_item_laser())
            return item;
    return nullptr;
}

// Picks the first activated, non-passive attachment in installed order. With working_only false an
// attachment that is switched off also qualifies; with true it is passed over.
weapon_item* weapon_magazined::noobe(bool working_only) const
{
    for (u32 i = 0; i < installed_items.size(); ++i)
        if (weapon_item* item = installed_item(i);
            item && item->activated() && !item->passive() && (!working_only || item->working()))
            return item;
    return nullptr;
}

// One pass switches the wanted kind on and the others off. With kinds 2 and 3 installed, (3, true)
// gives working(false) to the first and working(true) to the second; with `on` false both go off,
// whatever the kind.
void weapon_magazined::turn_attach_item(u32 kind, bool on)
{
    for (u32 i = 0; i < installed_items.size(); ++i)
        if (weapon_item* item = installed_item(i))
            item->working(on && item->single_kind() == kind);
}

void weapon_magazined::on_attacher_droped()
{
    for (u32 i = 0; i < installed_items.size(); ++i)
        if (weapon_item* item = installed_item(i); item && item->activated())
            item->on_attacher_droped();
}

// ---- sizes ----

u32 weapon_magazined::magazine_size() const
{
    // The item noobe returns has its own magazine, which counts only in tube mode. With a record
    // size of 30 and a working addon of size 1 as the sole attachment, the result is 1 in tube
    // mode and 30 otherwise. A size of 0xFFFFFFFF means the attachment does not set one.
    const weapon_item* addon = noobe(true);
    for (u32 i = 0; i < installed_count(); ++i) {
        const weapon_item* item = installed_item(i);
        if (!item || !item->activated() || !(item->passive() || item->working()) ||
            item->magazine_size() == 0xFFFFFFFFu)
            continue;
        if (item != addon || in_tube_mode())
            return item->magazine_size();
    }
    return firearm_record().mag_size;
}

u32 weapon_magazined::max_bullets_in_burrel() const
{
    // Here 255 marks an attachment that sets no value, and tube mode plays no part: the first
    // passive or working one with a value wins over the record.
    for (u32 i = 0; i < installed_count(); ++i)
        if (const weapon_item* item = installed_item(i); item && item->activated() &&
                                                          (item->passive() || item->working()) &&
                                                          item->max_bullets_in_burrel() != 255)
            return item->max_bullets_in_burrel();
    return firearm_record().max_bullets_in_burrel;
}

// ---- the muzzle light over the attachments ----

u16 light_data_light_type_selector(const weapon_item& item) { return item.light_data().light_type; }
// The selectors share one shape, an attachment in and one field out, so that `inherited` can take
// any of them as its `get`.
float light_data_light_cone_selector(const weapon_item& item) { return item.light_data().light_cone; }
const str_shared& light_data_light_proj_selector(const weapon_item& item) { return item.light_data().light_proj; }
const _vec4<float>& light_data_light_base_color_selector(const weapon_item& item)
{
    return item.light_data().light_color;
}
float light_data_light_base_range_selector(const weapon_item& item) { return item.light_data().light_range; }
float light_data_light_var_color_selector(const weapon_item& item) { return item.light_data().light_var_color; }
float light_data_light_var_range_selector(const weapon_item& item) { return item.light_data().light_var_range; }
float light_data_light_lifetime_selector(const weapon_item& item) { return item.light_data().light_time; }
const str_shared& light_data_light_coloranim_selector(const weapon_item& item)
{
    return item.light_data().light_coloranim;
}

namespace {

// The first activated attachment's value that `sets` accepts, else `own`.
template <class T, class Get, class Sets>
T inherited(const weapon_magazined& gun, Get get, Sets sets, const T& own)
{
    // `get` runs twice on the accepted item, once for the test and once for the result, so it must
    // be free of side effects.
    for (u32 i = 0; i < gun.installed_count(); ++i)
        if (const weapon_item* item = gun.installed_item(i); item && item->activated() && sets(get(*item)))
            return get(*item);
    return own;
}

// Only exactly -1 means unset; 0 is a real value and overrides the weapon's own.
bool number_set(float value) { return value != -1.0f; }

} // namespace

str_shared weapon_magazined::get_attach_inherited_string_value(string_getter get, const str_shared& fallback) const
{
    return inherited(*this, get, [](const str_shared& text) { return text.size() != 0; }, fallback);
}

_vec4<float> weapon_magazined::get_attach_inherited_vector_value(vector_getter get, const _vec4<float>& fallback) const
{
    // One negative component among x, y and z marks the vector as unset, while w is not looked at.
    // Black, {0, 0, 0}, therefore counts as set.
    return inherited(
        *this, get, [](const _vec4<float>& v) { return v.x >= 0 && v.y >= 0 && v.z >= 0; }, fallback);
}

// Each field is inherited separately, so the colour may come from one attachment and the range
// from another. The result refers to light_cache, which the next call fills again; a caller that
// needs the values longer must copy them.
const shooting_light_data& weapon_magazined::light_data() const
{
    // The qualified call reaches the base version; an unqualified one would call this method again
    // without end.
    const shooting_light_data& own = cshooting_object::light_data();
    light_cache.light_type =
        inherited(*this, light_data_light_type_selector, [](u16 type) { return type != 0xFFFF; }, own.light_type);
    light_cache.light_cone = inherited(*this, light_data_light_cone_selector, number_set, own.light_cone);
    light_cache.light_proj = get_attach_inherited_string_value(light_data_light_proj_selector, own.light_proj);
    light_cache.light_color = get_attach_inherited_vector_value(light_data_light_base_color_selector, own.light_color);
    light_cache.light_range = inherited(*this, light_data_light_base_range_selector, number_set, own.light_range);
    light_cache.light_var_color =
        inherited(*this, light_data_light_var_color_selector, number_set, own.light_var_color);
    light_cache.light_var_range =
        inherited(*this, light_data_light_var_range_selector, number_set, own.light_var_range);
    light_cache.light_time = inherited(*this, light_data_light_lifetime_selector, number_set, own.light_time);
    light_cache.light_coloranim =
        get_attach_inherited_string_value(light_data_light_coloranim_selector, own.light_coloranim);
    return light_cache;
}
