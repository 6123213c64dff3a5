#include "animation/player/animated.h"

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
    if (count <= limit && u64(count) * least_bytes <= u64(in.unread() > 0 ? in.unread() : 0))
        return true;
    rlog("! animation state: %u %s do not fit the saved data", count, what);
    in.fail("animation state: %u %s past the end", count, what);
    return false;
}

} // namespace

// ---- animated ------------------------------------------------------------------------

str_shared animated::sequence_name(u32 seq) const
{
    if (!m_player || seq >= m_player->sequence_count())
        return str_shared();
    return m_player->sequence(seq).name;
}

u32 animated::r_sequence(u_archive& in, const char* key) const
{
    const str_shared name = in.r_str(archive_def::key_crc, key);
    if (name.size() == 0)
        return no_sequence;
    const int found = find_seq(name);
    return found < 0 ? no_sequence : u32(found);
}

void animated::w_sequence(u_archive& out, const char* key, u32 seq) const
{
    out.w_str(archive_def::key_crc, key, "stringcrc", sequence_name(seq));
}

void animated::load_active(u_archive& in, u16 version)
{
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
    out.w_u32(0, "_cur_seq_blend", "u32", m_player ? m_player->blend_idx(m_cur_blend) : 0xFFFFFFFF);
}

float animated::calc_seq_weight(const str_shared& action, const uskeleton::anim_sequence& seq) const
{
    return seq.action == action ? seq.action_weight : 0.0f;
}

void animated::update_state()
{
    static const uskeleton::param_values no_values;
    if (m_player)
        m_player->update_state(m_params ? *m_params : no_values);
}

void animated::on_skeleton_adv(uskeleton::skeleton_adv* player, uskeleton::skeleton* skeleton)
{
    m_skeleton = skeleton;
    m_player = player;
    if (m_params && skeleton && skeleton->model && skeleton->model->skeleton) {
        m_params->clear();
        if (!m_params->resize(skeleton->model->skeleton->params.size()))
            rlog("! animation parameters: no room for %u values", skeleton->model->skeleton->params.size());
        for (uskeleton::variant& value : *m_params)
            value = uskeleton::variant::number(0.0f);
    }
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

void animated_planned::on_skeleton_adv(uskeleton::skeleton_adv* player, uskeleton::skeleton* skeleton)
{
    animated::on_skeleton_adv(player, skeleton);
    clear_plan();
}

void animated_planned::load_active(u_archive& in, u16 version)
{
    animated::load_active(in, version);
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
    m_plan_index = index < m_plan.size() ? int(index) : -1;
    m_destination = r_sequence(in, "_dest_seq");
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
    for (; m_free_hint < m_channels.size(); ++m_free_hint)
        if (!m_channels[m_free_hint].blend)
            return m_free_hint;
    if (!m_channels.push_back(channel{m_next_anim_channel, nullptr, str_shared(), 0}))
        return no_channel;
    ++m_next_anim_channel;
    m_free_hint = m_channels.size();
    return m_channels.size() - 1;
}

void animated_channeled::free_channel(u32 ch)
{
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
    for (u32 ch = 0; ch < m_channels.size(); ++ch)
        if (m_channels[ch].blend)
            free_channel(ch);
}

void animated_channeled::update_state()
{
    animated_planned::update_state();
    if (!m_player)
        return;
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
        record.blend = m_player ? m_player->find_blend_by_channel(record.anim_channel) : nullptr;
    }
    m_free_hint = in.r_u32(0, "_free_channel");
    m_next_anim_channel = in.r_u32(0, "_free_anim_channel");
}

void animated_channeled::save_active(u_archive& out)
{
    animated_planned::save_active(out);
    out.w_u32(0, "_channels", "u32", m_channels.size());
    for (const channel& record : m_channels) {
        out.w_u32(0, "anim_channel", "u32", record.anim_channel);
        out.w_str(0, "action", "stringz", record.action);
        out.w_u32(0, "mark", "u32", record.mark);
    }
    out.w_u32(0, "_free_channel", "u32", m_free_hint);
    out.w_u32(0, "_free_anim_channel", "u32", m_next_anim_channel);
}
