/*
 * Lets a world object play its model's sequences: one current sequence, a plan of steps walked
 * towards a destination, and further channels beside them. Requests go down to the bound player;
 * what comes back is a blend the player owns, or an end callback that moves the plan to its next
 * step. Such a callback can arrive while a start or an update is still running, so cur_seq and
 * start_step are written to survive being re-entered. Binding a player resets what the layers
 * remember of the former one. Saving and loading run base layer first, with the player's own state
 * ahead of the records that refer to its blends.
 */
#include "animation/player/animated.h"

#include <algorithm>
#include <cmath>

#include "animation/skeleton/skeleton.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"

namespace {

// Removes a finished channel's blend outright.
constexpr float fade_at_once = 3.4028235e37f;

// A saved count above what the list holds, or whose records cannot all be
// in the data left, fails the archive: nothing is sized from it.
bool count_fits(u_archive& in, u32 count, u32 limit, u32 least_bytes, const char* what)
{
    // The product is taken in 64 bits so that a huge count cannot wrap round to a small one, and a
    // negative unread() counts as no data. With 8 bytes a record and 80 bytes left, 10 records
    // pass and 11 fail.
    if (count <= limit && u64(count) * least_bytes <= u64(in.unread() > 0 ? in.unread() : 0))
        return true;
    rlog("! animation state: %u %s do not fit the saved data", count, what);
    in.fail("animation state: %u %s past the end", count, what);
    return false;
}

} // namespace

// ---- animated ------------------------------------------------------------------------

void zero_param_values(uskeleton::param_values& values, const uskeleton::skeleton* skeleton)
{
    // Without a description the values stay as they were, neither cleared nor resized.
    if (!skeleton || !skeleton->model || !skeleton->model->skeleton)
        return;
    values.clear();
    // A failed resize is only logged; the loop below then zeroes whatever values the list does
    // hold.
    if (!values.resize(skeleton->model->skeleton->params.size()))
        rlog("! animation parameters: no room for %u values", skeleton->model->skeleton->params.size());
    for (uskeleton::variant& value : values)
        value = uskeleton::variant::number(0.0f);
}

void save_param_values(u_archive& out, const uskeleton::param_values& values)
{
    out.w_u32(0, "_param_values", "u32", values.size());
    for (const uskeleton::variant& value : values)
        if (u_archive_ptr section = out.do_w_section(0, "param", "section"))
            value.save(*section);
}

void load_param_values(u_archive& in, uskeleton::param_values& values, const char* kind, const char* owner)
{
    // The least bytes of one saved value: its kind.
    constexpr u32 least_value_bytes = 1;
    values.clear();
    const u32 count = in.r_u32(0, "_param_values");
    if (in.failed())
        return;
    // Checked before anything is appended, so a damaged count cannot drive the loop: 70000 fails
    // at once, and 500 fails when fewer than 500 bytes are left.
    if (count > 0xFFFF || u64(count) * least_value_bytes > u64(std::max(0, in.unread()))) {
        in.fail("saved %s [%s] holds %u parameter values, more than its data", kind, owner, count);
        return;
    }
    for (u32 i = 0; i < count && !in.failed(); ++i) {
        uskeleton::variant value;
        // A value whose section is missing is still appended in its default state, so that the
        // values after it keep their index, which ties a value to its parameter.
        if (u_archive_ptr section = in.do_r_section(0, "param"))
            value.load(*section);
        if (!values.push_back(value)) {
            in.fail("no room for the saved parameter values of %s [%s]", kind, owner);
            values.clear();
            return;
        }
    }
}

str_shared animated::sequence_name(u32 seq) const
{
    if (!m_player || seq >= m_player->sequence_count())
        return str_shared();
    return m_player->sequence(seq).name;
}

u32 animated::r_sequence(u_archive& in, const char* key) const
{
    // An empty name is what w_sequence stores for no sequence, so it is answered as none without a
    // search.
    const str_shared name = in.r_str(archive_def::key_crc, key);
    if (name.size() == 0)
        return no_sequence;
    const int found = find_seq(name);
    return found < 0 ? no_sequence : u32(found);
}

void animated::w_sequence(u_archive& out, const char* key, u32 seq) const
{
    // An index outside the set gives an empty name, which r_sequence turns back into no_sequence;
    // the index itself is not stored.
    out.w_str(archive_def::key_crc, key, "stringcrc", sequence_name(seq));
}

void animated::load_active(u_archive& in, u16 version)
{
    // The player must be loaded first: the blend index read below is resolved by the player, and
    // has to meet the blends that belong to the same save.
    if (m_player)
        m_player->load_active(in, version);
    m_looped = (in.r_bool8(0, "flags0") & 1) != 0;
    m_cur_seq = r_sequence(in, "_cur_seq");
    const u32 blend = in.r_u32(0, "_cur_seq_blend");
    m_cur_blend = m_player ? m_player->blend_by_idx(blend) : nullptr;
}

void animated::save_active(u_archive& out)
{
    if (m_player)
        m_player->save_active(out);
    out.w_bool8_bits(0, "flags0", "bool8", m_looped ? 1 : 0);
    w_sequence(out, "_cur_seq", m_cur_seq);
    // The blend is stored as the player's index for it, since a pointer means nothing after a
    // load.
    out.w_u32(0, "_cur_seq_blend", "u32", m_player ? m_player->blend_idx(m_cur_blend) : 0xFFFFFFFF);
}

float animated::calc_seq_weight(const str_shared& action, const uskeleton::anim_sequence& seq) const
{
    return seq.action == action ? seq.action_weight : 0.0f;
}

const uskeleton::param_values& animated::values() const
{
    // An owner without parameters plays with this shared empty list, so the player is handed a
    // valid reference in either case.
    static const uskeleton::param_values no_values;
    return m_params ? *m_params : no_values;
}

void animated::update_state()
{
    if (m_player)
        m_player->update_state(values());
}

int animated::find_seq_action(const str_shared& action) const
{
    const u32 seq = m_player ? m_player->find_seq_action(action) : no_sequence;
    return seq == no_sequence ? -1 : int(seq);
}

bool animated::have_seq_action(const str_shared& action) const
{
    return m_player && m_player->have_seq_action(action);
}

void animated::cur_seq(u32 seq, const serializable_callback& on_end, float callback_offset, bool keep, bool looped,
                       float speed)
{
    // The record is written before the player is called, because blend_restart may run on_end
    // before it returns, and that callback may start another sequence through this same method.
    m_cur_seq = seq;
    m_looped = 0;
    m_cur_blend = nullptr;
    if (seq == no_sequence || !m_player)
        return;
    uskeleton::sequence_blend* blend = m_player->blend_restart(0, seq, on_end, callback_offset, keep ? 1 : 0, speed);
    // A looped restart reports its end at once, and a plan may have moved
    // on meanwhile: the record is the later start's.
    if (m_cur_seq != seq || m_cur_blend || !blend)
        return;
    m_cur_blend = blend;
    if (looped)
        blend->flags |= uskeleton::sequence_blend::flag_looped;
    // Read back from the blend rather than from the argument, since the player may have set the
    // loop flag although `looped` is false.
    m_looped = (blend->flags & uskeleton::sequence_blend::flag_looped) != 0;
}

void animated::cur_seq_fade(float fall_off, bool flag)
{
    if (!m_cur_blend)
        return;
    // The channel is taken from the blend, so the pointer is dropped only after the fade has been
    // requested. Once it is null, a second call does nothing.
    if (m_player)
        m_player->blend_fade(m_cur_blend->channel, fall_off, flag);
    m_cur_blend = nullptr;
}

bool animated::length_seq(u32 seq, float from, float to, float& length) const
{
    length = 0;
    return m_player && m_player->length_seq(seq, from, to, values(), length);
}

bool animated::movement_seq(u32 seq, float from, float to, _quat& rotation, _vector& translation) const
{
    return m_player && m_player->movement_seq(seq, from, to, values(), rotation, translation);
}

bool animated::vel_seq(u32 seq, float from, float to, _vector& velocity) const
{
    return m_player && m_player->vel_seq(seq, from, to, values(), velocity);
}

bool animated::speed_seq(u32 seq, float from, float to, float& speed) const
{
    speed = 0;
    _vector velocity{};
    if (!vel_seq(seq, from, to, velocity))
        return false;
    speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    return true;
}

bool animated::yaw_seq(u32 seq, float from, float to, float& yaw) const
{
    yaw = 0;
    _quat rotation{};
    _vector t{};
    if (!movement_seq(seq, from, to, rotation, t))
        return false;
    // Height is ignored, so a purely vertical movement answers true with yaw 0. A movement along
    // +x alone gives atan2(1, 0), about 1.57 radians, and one along +z gives 0.
    if (t.x != 0.0f || t.z != 0.0f)
        yaw = float(std::atan2(double(t.x), double(t.z)));
    return true;
}

u32 animated::find_trans_plan(u32 from, u32 to, uskeleton::plan* plan) const
{
    const u32 count = m_player ? m_player->sequence_count() : 0;
    const u_vector<uskeleton::anim_graph_rec>* graph = m_player ? &m_player->graph() : nullptr;
    // The order of the tests matters: without a player `graph` is null, but count is 0 then, so
    // `from >= count` ends the test before graph is read.
    if (from == no_sequence || from >= count || to >= count || graph->empty())
        return to;
    struct step {
        u32 next = no_sequence;
        float overlap = -1.0f;
        float distance = -1.0f;
    };
    // One row per sequence, filled backwards from the destination: the next sequence on the way,
    // the overlap of the edge leading there, and the number of edges left. A negative distance
    // marks a sequence from which no way has been found yet.
    u_vector<step> table;
    if (!table.resize(count)) {
        rlog("! sequence plan: no room for %u sequences", count);
        return no_sequence;
    }
    for (step& s : table)
        s = step{};
    table[to] = {to, -1.0f, 0.0f};
    // Sweeps the edges until nothing improves. With edges 2->5 and 5->7 and destination 7, the
    // first sweep gives 5 distance 1, the second gives 2 distance 2, and the third changes
    // nothing. It ends because a row changes only when it is first reached or its distance
    // shrinks.
    for (bool changed = true; changed;) {
        changed = false;
        for (const uskeleton::anim_graph_rec& edge : *graph) {
            if (edge.src >= count || edge.dst >= count || table[edge.dst].distance < 0)
                continue;
            step& src = table[edge.src];
            const float distance = table[edge.dst].distance + 1;
            // The comparison is strict, so an edge of equal distance does not displace the one
            // recorded. The destination's own row, at distance 0, cannot be replaced, which keeps
            // cycles out of the walk below.
            if (src.next == no_sequence || distance < src.distance) {
                src = {edge.dst, edge.overlap, distance};
                changed = true;
            }
        }
    }
    if (!plan)
        return table[from].next;
    // In the example above, starting from 2, this appends 5 with the overlap of 2->5, then 7 with
    // the overlap of 5->7. Nothing is appended when `from` is the destination or has no way to it;
    // dest_seq detects that by the unchanged size.
    for (u32 at = from; at != to && table[at].next != no_sequence; at = table[at].next)
        if (!plan->push_back({table[at].next, table[at].overlap}))
            break;
    return plan->empty() ? no_sequence : plan->front().sequence;
}

void animated::on_skeleton_adv(uskeleton::skeleton_adv* player, uskeleton::skeleton* skeleton)
{
    m_skeleton = skeleton;
    m_player = player;
    // The old blend is forgotten without a fade, as it belongs to the player being let go of.
    // Parameters are zeroed for the new skeleton, and released when there is no player.
    if (m_params)
        zero_param_values(*m_params, skeleton);
    if (!player && m_params)
        m_params->release();
    m_cur_seq = no_sequence;
    m_cur_blend = nullptr;
    m_looped = 0;
}

// ---- animated_planned ---------------------------------------------------------------------

void animated_planned::clear_plan()
{
    m_plan.release();
    m_plan_index = -1;
    m_destination = no_sequence;
}

serializable_callback animated_planned::seq_end_callback()
{
    return serializable_callback::bind<&animated_planned::on_current_seq_end>(this, 0);
}

void animated_planned::start_step(float speed)
{
    // Copied, not referenced: on_seq_start and the callbacks cur_seq may trigger can change or
    // release the plan while this step is still being started. The caller must have made sure that
    // m_plan_index names a step.
    const plan_entry step = m_plan[u32(m_plan_index)];
    on_seq_start(step.sequence);
    const serializable_callback on_end = seq_end_callback();
    // Has to come before cur_seq, or it would also strip the callback from the blend that is about
    // to start.
    if (m_player)
        m_player->remove_callbacks(on_end);
    cur_seq(step.sequence, on_end, step.overlap, false, false, speed);
}

void animated_planned::dest_seq(u32 seq, float speed, bool force, uskeleton::plan* out_plan)
{
    if (!m_player || (seq == m_destination && !force))
        return;
    m_destination = seq;
    // Steps queued for the former destination are dropped, while those up to the running one stay
    // so that the index remains valid. With plan 4, 6, 9 at index 1, the plan becomes 4, 6, and
    // the way from 6 to the new destination is appended after it.
    if (running()) {
        (void)m_plan.resize(u32(m_plan_index) + 1);
        if (m_plan[u32(m_plan_index)].sequence == seq && !force)
            return;
    }
    if (current_sequence() == seq && !force)
        return;
    // Taken before the plan grows, because it decides whether the first new step must be started
    // here or follows the end of the running one.
    const bool was_running = running();
    if (current_sequence() != no_sequence && m_player && !m_player->graph().empty()) {
        const u32 before = m_plan.size();
        (void)find_trans_plan(current_sequence(), seq, &m_plan);
        // No step was added when the graph has no way to `seq` or `seq` is already current; the
        // destination is then entered directly with offset 1.0.
        if (m_plan.size() == before && !grown(m_plan.push_back({seq, 1.0f}), "sequence plan"))
            return;
        if (!was_running) {
            m_plan_index = 0;
            // While the running step is still the current sequence, its end callback will walk the
            // plan on, and `force` merely acts as if that end had come now. If the owner has
            // meanwhile played something else on channel 0, the step's end can no longer be relied
            // on, so the branch below starts the next step itself.
            start_step(speed);
        } else if (current_sequence() == m_plan[u32(m_plan_index)].sequence) {
            if (force)
                do_seq_end_internal(current_sequence(), speed);
        } else {
            next_plan_seq(speed);
        }
        if (!out_plan)
            return;
        if (!was_running) {
            (void)grown(out_plan->push_back({seq, 1.0f}), "sequence plan");
            return;
        }
        out_plan->clear();
        // Starts at the step the index names after any advance above; an index of -1 means the
        // plan has ended and leaves the list empty.
        for (u32 i = m_plan_index < 0 ? m_plan.size() : u32(m_plan_index); i < m_plan.size(); ++i)
            if (!grown(out_plan->push_back(m_plan[i]), "sequence plan"))
                break;
        return;
    }
    if (!grown(m_plan.push_back({seq, 1.0f}), "sequence plan"))
        return;
    // A running step is left to finish and its end callback picks up the appended destination;
    // `force` ends that step here instead.
    if (was_running) {
        if (force)
            do_seq_end_internal(m_plan[u32(m_plan_index)].sequence, speed);
        return;
    }
    m_plan_index = 0;
    start_step(speed);
}

void animated_planned::play_plan_seq(float speed)
{
    if (running())
        start_step(speed);
}

void animated_planned::next_plan_seq(float speed)
{
    // With 3 steps and index 2, 3 >= 3 ends the plan. The destination and the current sequence are
    // left as they are.
    if (m_plan_index + 1 >= int(m_plan.size())) {
        m_plan_index = -1;
        m_plan.release();
        return;
    }
    ++m_plan_index;
    start_step(speed);
}

void animated_planned::do_seq_end_internal(u32 seq, float speed)
{
    // Ends that do not match the running step are ignored, so a late or repeated report cannot
    // skip a step.
    if (seq == no_sequence || !running() || m_plan[u32(m_plan_index)].sequence != seq)
        return;
    bool looped = false;
    if (m_player && seq < m_player->sequence_count()) {
        // make_ready is called before the looped field is read, as the sequence may not have been
        // prepared yet.
        if (!m_player->sequence(seq).ready)
            m_player->make_ready(seq);
        looped = m_player->sequence(seq).looped;
    }
    // The size counts steps already played, as they stay in the list until the plan ends. A plan
    // of three steps therefore keeps its last sequence as the current one and its destination,
    // just as a looped single step does.
    if (!looped && m_plan.size() == 1) {
        m_destination = no_sequence;
        cur_seq(no_sequence, {}, 1.0f, false, false, -1.0f);
    }
    // The plan advances before the listener is told, so on_seq_start of the next step comes before
    // on_seq_end of this one. A listener that calls dest_seq from on_seq_end then acts on the plan
    // as it stands after the advance.
    next_plan_seq(speed);
    on_seq_end(seq);
}

void animated_planned::on_skeleton_adv(uskeleton::skeleton_adv* player, uskeleton::skeleton* skeleton)
{
    animated::on_skeleton_adv(player, skeleton);
    clear_plan();
}

void animated_planned::load_active(u_archive& in, u16 version)
{
    animated::load_active(in, version);
    // The plan is emptied before the count is checked, so a rejected count leaves no steps rather
    // than those from before the load.
    clear_plan();
    const u32 count = in.r_u32(0, "_plan");
    // An entry is at least a name's CRC and the overlap.
    if (!count_fits(in, count, m_plan.count_limit, 8, "plan steps"))
        return;
    if (!m_plan.resize(count)) {
        rlog("! animation state: no room for %u plan steps", count);
        return;
    }
    for (plan_entry& entry : m_plan) {
        entry.sequence = r_sequence(in, "seq_idx");
        entry.overlap = in.r_fp32(0, "callback_offset");
    }
    const u32 index = in.r_u32(0, "_plan_idx");
    // The -1 of a plan that is not running was saved as 0xFFFFFFFF, which is never below the size
    // and so comes back as -1. Any other index past the end is treated the same way.
    m_plan_index = index < m_plan.size() ? int(index) : -1;
    m_destination = r_sequence(in, "_dest_seq");
    // Only a running plan step waits for its end: a current sequence its
    // owner played without a callback must not come back armed.
    if (running() && current_blend())
        current_blend()->callback = seq_end_callback();
}

void animated_planned::save_active(u_archive& out)
{
    animated::save_active(out);
    out.w_u32(0, "_plan", "u32", m_plan.size());
    for (const plan_entry& entry : m_plan) {
        w_sequence(out, "seq_idx", entry.sequence);
        out.w_fp32(0, "callback_offset", "fp32", entry.overlap);
    }
    out.w_u32(0, "_plan_idx", "u32", u32(m_plan_index));
    w_sequence(out, "_dest_seq", m_destination);
}

// ---- animated_channeled ---------------------------------------------------------------------

u32 animated_channeled::create_channel()
{
    // No free record lies below the hint, so the search can start there. The record found is not
    // marked as taken: it stays free until the caller stores a blend in it, and a second call
    // before that answers the same index.
    for (; m_free_hint < m_channels.size(); ++m_free_hint)
        if (!m_channels[m_free_hint].blend)
            return m_free_hint;
    // The player channel number is used up only when the record was really added; a reused record
    // keeps the number it was given here.
    if (!m_channels.push_back(channel{m_next_anim_channel, nullptr, str_shared(), 0}))
        return no_channel;
    ++m_next_anim_channel;
    m_free_hint = m_channels.size();
    return m_channels.size() - 1;
}

void animated_channeled::free_channel(u32 ch)
{
    // `ch` must name an existing record. The player is not told, so a blend still playing there
    // goes on; lowering the hint lets create_channel find this record again.
    m_channels[ch].blend = nullptr;
    if (m_free_hint > ch)
        m_free_hint = ch;
}

int animated_channeled::add_channel(u32 seq, int auto_fade, int autoplay, u32 mark,
                                    const serializable_callback& on_end)
{
    if (!m_player)
        return -1;
    const u32 ch = create_channel();
    if (ch == no_channel)
        return -1;
    channel& record = m_channels[ch];
    record.blend = m_player->blend_play(record.anim_channel, seq, on_end, 1.0f, -1.0f);
    // The record goes back to the free ones with its player channel, so a failed start costs no
    // channel number.
    if (!record.blend) {
        free_channel(ch);
        return -1;
    }
    if (auto_fade)
        record.blend->flags |= uskeleton::sequence_blend::flag_auto_fade;
    if (autoplay)
        record.blend->flags |= uskeleton::sequence_blend::flag_autoplay;
    record.mark = mark;
    return int(ch);
}

void animated_channeled::remove_channel(u32 ch, float fall_off)
{
    if (ch >= m_channels.size())
        return;
    if (m_player)
        m_player->blend_fade(m_channels[ch].anim_channel, fall_off, true);
    free_channel(ch);
}

void animated_channeled::remove_channel(channel& record, float fall_off)
{
    // The index comes from the address, so `record` must be the element inside m_channels itself;
    // a copy of it would yield a meaningless index.
    remove_channel(u32(&record - m_channels.data()), fall_off);
}

void animated_channeled::remove_marked_channels(u32 mark, float fall_off)
{
    // Removing a channel only frees its record and moves no other, so the walk can go on while it
    // removes.
    for (u32 ch = 0; ch < m_channels.size(); ++ch)
        if (m_channels[ch].blend && m_channels[ch].mark == mark)
            remove_channel(ch, fall_off);
}

void animated_channeled::rewind_channel(u32 ch)
{
    if (uskeleton::sequence_blend* blend = channel_blend(ch))
        blend->rewind(m_skeleton, 0.0f);
}

uskeleton::sequence_blend* animated_channeled::channel_blend(u32 ch) const
{
    return ch < m_channels.size() ? m_channels[ch].blend : nullptr;
}

int animated_channeled::channel_seq(u32 ch) const
{
    const uskeleton::sequence_blend* blend = channel_blend(ch);
    return blend && blend->seq_idx != no_sequence ? int(blend->seq_idx) : -1;
}

int animated_channeled::find_channel(u32 seq) const
{
    for (u32 ch = 0; ch < m_channels.size(); ++ch)
        if (m_channels[ch].blend && m_channels[ch].blend->seq_idx == seq)
            return int(ch);
    return -1;
}

void animated_channeled::on_skeleton_adv(uskeleton::skeleton_adv* player, uskeleton::skeleton* skeleton)
{
    animated_planned::on_skeleton_adv(player, skeleton);
    // m_player is already the new player or null here, so the records are freed without a fade: a
    // fade by channel number would reach the wrong player.
    for (u32 ch = 0; ch < m_channels.size(); ++ch)
        if (m_channels[ch].blend)
            free_channel(ch);
}

void animated_channeled::update_state()
{
    animated_planned::update_state();
    if (!m_player)
        return;
    // Runs after the player's update, so a blend that ended in it is noticed in the same call. The
    // stored pointer is tested for null but not followed, since the player may no longer have that
    // blend; the channel number decides.
    for (u32 ch = 0; ch < m_channels.size(); ++ch) {
        channel& record = m_channels[ch];
        if (!record.blend || m_player->find_blend_by_channel(record.anim_channel))
            continue;
        m_player->blend_fade(record.anim_channel, fade_at_once, true);
        free_channel(ch);
    }
}

void animated_channeled::load_active(u_archive& in, u16 version)
{
    animated_planned::load_active(in, version);
    const u32 count = in.r_u32(0, "_channels");
    // A record is at least its channel, an empty name and its mark.
    if (!count_fits(in, count, m_channels.count_limit, 9, "channels"))
        return;
    m_channels.clear();
    if (!m_channels.resize(count)) {
        rlog("! animation state: no room for %u channels", count);
        return;
    }
    for (channel& record : m_channels) {
        record.anim_channel = in.r_u32(0, "anim_channel");
        record.action = in.r_str(0, "action");
        record.mark = in.r_u32(0, "mark");
        // The blend is found again by its channel number, which works because the base load has
        // restored the player by now. A channel with no blend there gets null and becomes a free
        // record.
        record.blend = m_player ? m_player->find_blend_by_channel(record.anim_channel) : nullptr;
    }
    m_free_hint = in.r_u32(0, "_free_channel");
    m_next_anim_channel = in.r_u32(0, "_free_anim_channel");
}

void animated_channeled::save_active(u_archive& out)
{
    animated_planned::save_active(out);
    out.w_u32(0, "_channels", "u32", m_channels.size());
    // Free records are written too, because a record's position is the index its owner holds and
    // its player channel stays with it.
    for (const channel& record : m_channels) {
        out.w_u32(0, "anim_channel", "u32", record.anim_channel);
        out.w_str(0, "action", "stringz", record.action);
        out.w_u32(0, "mark", "u32", record.mark);
    }
    out.w_u32(0, "_free_channel", "u32", m_free_hint);
    out.w_u32(0, "_free_anim_channel", "u32", m_next_anim_channel);
}
