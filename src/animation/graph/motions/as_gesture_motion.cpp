/*
 * Layers gestures over one another: each play request takes one of a fixed set of channels, every
 * channel is a dynamic motion record run by the shared channel_player, and the output blends those
 * that are running. A parameter names the current motion; when it changes, the running channels
 * fade out, and a pending request starts the motion it names. pre_update makes the same check in a
 * look-ahead form that only shortens the step, and update then carries it out. Calculation sorts
 * the running channels so that non-additive ones form the base. The record's additive flag is a
 * cached summary, refreshed after a play and when the update loop frees a channel.
 */
#include "animation/graph/motions/as_gesture_motion.h"

#include <algorithm>

#include "animation/graph/as_blender_math.h"
#include "animation/graph/as_locator_keys.h"
#include "animation/graph/motions/as_motion_param.h"
#include "animation/ik/ik_context.h"
#include "animation/manager/skeleton_manager.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/containers/u_svector.h"
#include "core/log/log.h"

namespace as {

namespace {

// A fade-out rate of 1000 or more ends a channel at once.
constexpr float stop_rate = 1000.0f;
constexpr u32 written_channels = gesture_motion::channel_count;

// Returns a reference, so the slot must be tested for null before the call.
dynamic_motion_runtime_data& channel(runtime_data* rd)
{
    return *static_cast<dynamic_motion_runtime_data*>(rd);
}

// A channel's share of the output while calculating.
struct playing_item {
    const runtime_data* record;
    float amount;
    // Held to exactly 0 or 1, because the sort in collect compares these values with "less than".
    int additive;
};

using playing_list = u_svector<playing_item, gesture_motion::channel_count>;

int additive_of(const runtime_data* rd, const calc_context& context)
{
    // A channel that cannot tell counts as additive, the same answer dynamic_motion gives for a
    // missing motion.
    int additive = 1;
    if (!gesture_motion::channel_player.additive(rd, context, additive))
        additive = 1;
    return additive;
}

// Non-additive channels first, then by falling amount; the insertion keeps
// slot order among equals. Empty (false) when no channel runs or their
// amounts add up to nothing.
bool collect(const gesture_motion_runtime_data& own, const calc_context& context, playing_list& out)
{
    float sum = 0;
    for (runtime_data* rd : own.channels) {
        if (!rd)
            continue;
        const playing_item item{rd, channel(rd).amount, additive_of(rd, context) != 0 ? 1 : 0};
        (void)out.push_back(item);
        sum += item.amount;
        // The new item moves forward from the end while it ranks before its neighbour. Slots
        // holding 0.3 additive, 0.5 non-additive and 0.8 non-additive come out as 0.8, 0.5, 0.3:
        // the last one passes the additive item by kind and the 0.5 by amount. The comparison is
        // strict, so equal items are not swapped.
        for (u32 at = out.size() - 1; at > 0; --at) {
            const playing_item& before = out[at - 1];
            const bool earlier = item.additive < before.additive ||
                                 (item.additive == before.additive && item.amount > before.amount);
            if (!earlier)
                break;
            std::swap(out[at - 1], out[at]);
        }
    }
    return out.size() != 0 && !(sum < 1e-7f);
}

// A motion's fade-out rate, loaded when it is not resident; false when the
// motion cannot be had.
bool falloff_of(uskeleton::skeleton_value* skeleton, uskeleton::motion_id id, float& rate)
{
    // On failure rate keeps its earlier value; update_param relies on this to fall back to its
    // preset.
    const uskeleton::motion* m = skeleton && id != 0xFFFF ? resident_motion(*skeleton, id) : nullptr;
    if (m)
        rate = m->falloff;
    return m != nullptr;
}

void fade_out(runtime_data*& rd, u32 time, update_context& context, float rate)
{
    // Stopping can null the slot, which is why it is passed by reference and why update tests it
    // afterwards. A slower rate, say 5, only marks the channel as fading and leaves it in its
    // slot.
    if (rate >= stop_rate) {
        gesture_motion::channel_player.stop(rd, time, context, 0);
        return;
    }
    channel(rd).state = motion_runtime_data::state_fading_out;
    channel(rd).falloff = rate;
}

// Takes over the keys `item` appended at the end of both lists of every
// locator, their weights times `factor(locator)`: a key below 0.001 is
// dropped, the rest become the gesture's.
template <class Factor>
void take_keys(locator_keys& first, locator_keys& second, const runtime_data* item, const runtime_data* own,
               Factor factor)
{
    const u32 count = std::max(first.locators.size(), second.locators.size());
    for (u32 l = 0; l < count; ++l) {
        // The factor is taken once per locator before its keys change: calculate_locator's version
        // looks at the owner of the last key, which the loop below rewrites.
        const float m = factor(l);
        for (locator_keys* keys : {&first, &second}) {
            if (l >= keys->locators.size())
                continue;
            locator_key_list& list = keys->locators[l];
            // Walking back from the end and stopping at the first key of another owner limits the
            // change to what this item has just added. Going backwards also means an erase does
            // not shift the keys still to be visited.
            for (u32 at = list.size(); at > 0 && list[at - 1].owner == item; --at) {
                locator_key& key = list[at - 1];
                key.weight *= m;
                // A weight of 0.8 times 0.5 stays as 0.4, while 0.01 times 0.05 gives 0.0005 and
                // is removed.
                if (key.weight < 0.001f)
                    list.erase(at - 1);
                else
                    key.owner = own;
            }
        }
    }
}

} // namespace

// ---- the script ------------------------------------------------------------------

void gesture_motion::load_dynamic(state* owner, u_archive& in, const ls_context& context)
{
    block_data::load_dynamic(owner, in, context);
    // The parameter is read before the request name, matching the order in save_dynamic.
    param = r_param_id(in, context, "param", nullptr);
    request_name = in.r_str(0, "request");
}

void gesture_motion::save_dynamic(const state* owner, u_archive& out, const ls_context& context) const
{
    block_data::save_dynamic(owner, out, context);
    w_param_id(out, context, "param", "Param", param);
    out.w_str(0, "request", "stringz", request_name);
}

// ---- records ---------------------------------------------------------------------

void gesture_motion::create_runtime_data(runtime_data*& rd, update_context& context) const
{
    (void)runtime_data::create<record_type>(rd, context);
}

void gesture_motion::destroy_runtime_data(runtime_data*& rd, update_context& context) const
{
    // The channels are separate records reachable only through these slots, so they must be
    // stopped before the record that holds them is deleted.
    if (rd)
        for (runtime_data*& slot : record(rd).channels)
            channel_player.stop(slot, 0, context, 1);
    runtime_data::delete_runtime_data<record_type>(rd, context);
}

bool gesture_motion::start_ex(runtime_data* rd, u32 time, update_context& context, const str_shared&) const
{
    record_type& own = record(rd);
    // The slots are nulled without being stopped, so a record must have no running channels when
    // it is started.
    std::fill(std::begin(own.channels), std::end(own.channels), nullptr);
    // With no current motion, update_param below adopts the parameter's motion without a fade.
    // Nothing plays yet, as no request is pending.
    own.cur_motion = 0xFFFF;
    own.play_requested = 0;
    own.additive = 1;
    // A throwaway value: update_param writes the next time only when looking ahead.
    u32 next = time;
    update_param(rd, false, time, next, context);
    return true;
}

void gesture_motion::stop_ex(runtime_data* rd, u32 time, update_context& context, int flag) const
{
    record_type& own = record(rd);
    // A request still waiting is dropped, so that it does not play after the stop.
    own.play_requested = 0;
    for (runtime_data*& slot : own.channels)
        channel_player.stop(slot, time, context, flag);
}

bool gesture_motion::detached_request(runtime_data* rd, update_context&, const str_shared& name)
{
    // A block with an empty request name accepts no request, not even an empty one.
    if (!rd || request_name.size() == 0 || name != request_name)
        return false;
    // Only a mark is left here; the play happens in the next update_param that is not looking
    // ahead. Several requests before it therefore merge into one play.
    record(rd).play_requested = 1;
    return true;
}

// ---- playing ---------------------------------------------------------------------

void gesture_motion::update_param(runtime_data* rd, bool look_ahead, u32 time, u32& next_time,
                                  update_context& context) const
{
    record_type& own = record(rd);
    const motion_param wanted = read_motion_param(context, param);
    if (wanted.motion != own.cur_motion) {
        // The current motion is left alone when looking ahead, so the update that follows still
        // sees the change and can act on it. Setting the next time to now ends the step where the
        // change happens.
        if (look_ahead) {
            next_time = time;
        } else {
            // The first motion a record takes has nothing before it to fade.
            if (own.cur_motion != 0xFFFF) {
                // The new motion's rate, else the old one's; without
                // either the channels end at once.
                float rate = stop_rate;
                if (!falloff_of(context.skeleton_data, wanted.motion, rate))
                    (void)falloff_of(context.skeleton_data, own.cur_motion, rate);
                // The fade comes before the requested play below; in the other order the new
                // channel would fade out along with the old ones.
                inner_fade(rd, time, context, rate);
            }
            own.cur_motion = wanted.motion;
        }
    }
    if (!own.play_requested)
        return;
    if (look_ahead) {
        next_time = time;
        return;
    }
    // The request is used up even when there is no motion to play, so it does not fire later when
    // the parameter gets one.
    own.play_requested = 0;
    if (own.cur_motion != 0xFFFF)
        inner_play(rd, time, context, own.cur_motion, wanted.x);
}

void gesture_motion::inner_play(runtime_data* rd, u32 time, update_context& context, uskeleton::motion_id motion,
                                u32 looping) const
{
    record_type& own = record(rd);
    const calc_context calc = calc_of(context);
    // channel_count stands for "none found yet". The loop below settles on the lowest free slot.
    u32 taken = channel_count;
    for (u32 i = 0; i < channel_count && taken == channel_count; ++i)
        if (!own.channels[i])
            taken = i;
    // With every slot taken, the channel with the least left to show gives way. One at progress
    // 0.9 and amount 1 scores 0.1, one at progress 0.2 and amount 0.5 scores 0.4, so the first is
    // replaced. On a tie the lower slot goes.
    if (taken == channel_count) {
        float weakest = 0;
        for (u32 i = 0; i < channel_count; ++i) {
            float progress = 0;
            (void)channel_player.progress(own.channels[i], calc, progress);
            const float strength = (1.0f - progress) * channel(own.channels[i]).amount;
            if (taken == channel_count || strength < weakest) {
                taken = i;
                weakest = strength;
            }
        }
    }
    runtime_data*& slot = own.channels[taken];
    // The channel giving way ends at once, with no fade, before its slot receives the new record.
    channel_player.stop(slot, time, context, 1);
    channel_player.create_runtime_data(slot, context);
    if (slot) {
        dynamic_motion_runtime_data& fresh = channel(slot);
        // start_ex reads these options, so they must be written before it. -1 and 0 select the
        // motion's own speed and its own end.
        fresh.force_speed = -1.0f;
        fresh.force_last_frame = 0;
        fresh.motion_id = motion;
        fresh.force_looped = looping;
        // A motion that does not start leaves the channel free.
        if (!channel_player.start_ex(slot, time, context, str_shared()))
            channel_player.destroy_runtime_data(slot, context);
    }
    (void)update_add(rd, calc);
}

void gesture_motion::inner_fade(runtime_data* rd, u32 time, update_context& context, float rate) const
{
    // Channels already fading are included and take on the new rate.
    for (runtime_data*& slot : record(rd).channels)
        if (slot)
            fade_out(slot, time, context, rate);
}

bool gesture_motion::update_add(runtime_data* rd, const calc_context& context) const
{
    record_type& own = record(rd);
    // One non-additive channel is enough to clear the flag; a gesture with no channels stays
    // additive.
    own.additive = 1;
    for (runtime_data* slot : own.channels)
        if (slot && !additive_of(slot, context))
            own.additive = 0;
    return own.additive != 0;
}

bool gesture_motion::pre_update(runtime_data*& rd, u32 from, u32& to, u32 sync_flags, int* ended,
                                pre_update_context& context)
{
    runtime_data::put_runtime_data<record_type>(rd, context);
    if (!rd)
        return false;
    // This has to come before the channels, so that they prepare for the step as shortened here
    // and not for the one requested.
    update_param(rd, true, from, to, context);
    for (runtime_data*& slot : record(rd).channels) {
        if (!slot)
            continue;
        int end = 0;
        (void)channel_player.pre_update(slot, from, to, sync_flags, &end, context);
        // The flag is only ever raised, so the caller must clear it beforehand.
        if (ended && end)
            *ended = 1;
    }
    // Active while it has a record, channels or none: it waits for
    // requests and parameter changes.
    return true;
}

bool gesture_motion::update(runtime_data*& rd, u32 from, u32 to, update_context& context, int* ended)
{
    if (!rd)
        return false;
    u32 next = to;
    // Parameter changes and requests are applied at the start of the step, so a channel started
    // here is also advanced by the loop below.
    update_param(rd, false, from, next, context);
    const calc_context calc = calc_of(context);
    bool released = false;
    for (runtime_data*& slot : record(rd).channels) {
        if (!slot)
            continue;
        int end = 0;
        if (!channel_player.update(slot, from, to, context, &end)) {
            // Its fade-out is over.
            channel_player.stop(slot, to, context, 0);
            released = true;
        } else {
            int looped = 0;
            // A channel that reaches its end fades out unless it is looped; a looped one reports
            // the end and plays on.
            if (end && !(channel_player.looped(slot, calc, looped) && looped)) {
                const uskeleton::motion* m = context.skeleton_data && channel(slot).motion_id != 0xFFFF
                                                 ? resident_motion(*context.skeleton_data, channel(slot).motion_id)
                                                 : nullptr;
                // If the motion cannot be had, no fade rate is known and the channel stops at
                // once.
                fade_out(slot, to, context, m ? m->falloff : stop_rate);
                // A channel that merely began to fade keeps its slot and still counts toward the
                // additive flag; only an emptied slot calls for a recount.
                released |= slot == nullptr;
            }
        }
        if (ended && end)
            *ended = 1;
    }
    if (released)
        (void)update_add(rd, calc);
    update_p2p(rd, context);
    return true;
}

// ---- the pose --------------------------------------------------------------------

bool gesture_motion::calculate(const runtime_data* rd, const bone_mask& mask, const calc_context& context,
                               calc_result& result) const
{
    playing_list items;
    if (!rd || !result.cmds || !collect(record(rd), context, items))
        return false;
    // The first item is the base and enters at full weight: its amount only decided its place in
    // the order. The later ones are blended over it by their amounts.
    const bool answer = channel_player.calculate(items[0].record, mask, context, result);
    const int base_additive = items[0].additive;
    bool present = answer;
    for (u32 i = 1; i < items.size(); ++i) {
        const playing_item& item = items[i];
        const float w = item.amount;
        // Remembering the count limits the scaling below to the rules this channel adds.
        const u32 before = result.ik_rules ? result.ik_rules->size() : 0;
        const bool gave = channel_player.calculate(item.record, mask, context, result);
        // A channel that gave no pose is treated as additive over an additive base, whatever its
        // motion says.
        const int additive = !gave && base_additive ? 1 : item.additive;
        if (gave && result.ik_rules) {
            // A channel of the base's kind with amount 0.4 scales its rules by 0.4. An additive
            // channel over a non-additive base gets 0, so its rules have no effect.
            const float factor = additive == base_additive ? w : (base_additive && !additive ? 1.0f : 0.0f);
            for (u32 r = before; r < result.ik_rules->size(); ++r)
                (*result.ik_rules)[r].weight *= factor;
        }
        (void)blender::blend(mask, 1.0f, present, base_additive, w, gave, additive, *result.cmds);
        present |= gave;
    }
    return answer;
}

bool gesture_motion::calculate_locator(const runtime_data* rd, const calc_context& context, const bone_mask& mask,
                                       const locator_list& locators, locator_keys& first,
                                       locator_keys& second) const
{
    playing_list items;
    if (!rd || !collect(record(rd), context, items))
        return false;
    bool answer = false;
    for (u32 i = 0; i < items.size(); ++i) {
        const playing_item& item = items[i];
        const bool gave = channel_player.calculate_locator(item.record, context, mask, locators, first, second);
        answer |= gave;
        if (!gave)
            continue;
        const bool previous_additive = i > 0 && items[i - 1].additive;
        // The base's keys keep their weight. A later channel's are normally scaled by its amount,
        // so 0.3 turns a weight of 1 into 0.3. They stay unscaled when the previous item is
        // additive, except that an additive channel whose key is not last in the first list uses
        // its amount anyway.
        take_keys(first, second, item.record, rd, [&](u32 l) {
            if (i == 0)
                return 1.0f;
            const locator_key_list* list_a = l < first.locators.size() ? &first.locators[l] : nullptr;
            const bool own_key_last = list_a && list_a->size() != 0 && (*list_a)[list_a->size() - 1].owner == item.record;
            if (item.additive && !own_key_last)
                return item.amount;
            return previous_additive ? 1.0f : item.amount;
        });
    }
    return answer;
}

// ---- queries ---------------------------------------------------------------------

bool gesture_motion::progress(const runtime_data* rd, const calc_context& context, float& out) const
{
    if (!rd)
        return false;
    // The first channel in slot order that answers speaks for the gesture, whatever its amount.
    for (const runtime_data* slot : record(rd).channels)
        if (slot && channel_player.progress(slot, context, out))
            return true;
    return false;
}

bool gesture_motion::looped(const runtime_data* rd, const calc_context& context, int& out) const
{
    out = 0;
    if (!rd)
        return true;
    for (const runtime_data* slot : record(rd).channels) {
        // Preset to 1, so a channel that cannot tell counts as looped. A single such channel makes
        // the whole gesture looped.
        int looped = 1;
        if (slot && (!channel_player.looped(slot, context, looped) || looped))
            out = 1;
    }
    return true;
}

bool gesture_motion::additive(const runtime_data* rd, const calc_context&, int& out) const
{
    if (!rd)
        return false;
    // Read from the cached summary, without asking the channels.
    out = record(rd).additive;
    return true;
}

bool gesture_motion::additive_nodata(update_context&, int& out) const
{
    out = 1;
    return true;
}

bool gesture_motion::weight(const runtime_data*, const calc_context&, float& out) const
{
    out = 1.0f;
    return true;
}

// ---- saved state -----------------------------------------------------------------

void gesture_motion::save_active(const runtime_data* rd, const state* owner, u_archive& out,
                                 const ls_context& context) const
{
    defaults::save_p2p(rd, out);
    const record_type none;
    const record_type& own = rd ? record(rd) : none;
    out.w_str(0, "cur_motion", "animation_str", motion_name(context.skeleton_data.get(), own.cur_motion));
    // Bit 0 holds the pending request and bit 1 the additive summary: a waiting request on an
    // additive gesture is saved as 3.
    out.w_bool8_bits(0, "flags", "bool8", u8((own.play_requested ? 1 : 0) | (own.additive ? 2 : 0)));
    out.w_u32(0, "count", "u32", written_channels);
    out.w_u32(0, "datas", "u32", written_channels);
    for (const runtime_data* slot : own.channels) {
        // Empty slots are written too, as a lone false, so an entry's position in the archive is
        // its channel number.
        out.w_bool(0, "valid", "bool", slot != nullptr);
        if (slot)
            channel_player.save_active(slot, owner, out, context);
    }
}

void gesture_motion::load_active(runtime_data*& rd, state* owner, u_archive& in, u16 version,
                                 update_context& context)
{
    if (!rd)
        create_runtime_data(rd, context);
    record_type scratch;
    // Without a record the channels are loaded into a scratch one, which keeps the archive in
    // step; they are released at the end.
    record_type& own = rd ? record(rd) : scratch;
    // Channels still running are ended first, as the saved ones are about to take their slots.
    for (runtime_data*& slot : own.channels)
        channel_player.stop(slot, 0, context, 1);
    defaults::load_p2p(rd, in);
    const str_shared name = archive_fields::r_reference(in, 0, "cur_motion", "animation_str");
    const uskeleton::skeleton_value* skeleton = context.skeleton_data;
    own.cur_motion = skeleton && name.size() != 0 ? skeleton->find_motion(name) : 0xFFFF;
    const u8 flags = in.r_bool8(0, "flags");
    own.play_requested = flags & 1;
    own.additive = (flags >> 1) & 1;
    // After a zero count no further field is expected, so the second number is not read.
    if (in.r_u32(0, "count") == 0)
        return;
    const u32 datas = in.r_u32(0, "datas");
    u32 dropped = 0;
    // The number of entries comes from the archive, so the loop also ends on a failed read and
    // does not run through a damaged count.
    for (u32 i = 0; i < datas && !in.failed(); ++i) {
        if (!in.r_bool(0, "valid"))
            continue;
        if (i < channel_count) {
            channel_player.load_active(own.channels[i], owner, in, version, context);
            continue;
        }
        // The record holds eight channels: an entry past them is read
        // (so the keys after it stay in step) and dropped.
        runtime_data* extra = nullptr;
        channel_player.load_active(extra, owner, in, version, context);
        channel_player.destroy_runtime_data(extra, context);
        ++dropped;
    }
    if (datas > channel_count)
        rlog("! saved gesture motion holds %u channels: %u past the eight dropped", datas, dropped);
    // The scratch record goes away on return, and its channels would be left with nothing to
    // release them.
    if (!rd)
        for (runtime_data*& slot : own.channels)
            channel_player.destroy_runtime_data(slot, context);
}

} // namespace as
