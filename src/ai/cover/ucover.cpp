// The cover manager's tables: ids, spawning and destroying covers, groups
// and links, the small lookup tables, the human combat covers and the
// covers' share of a saved game.

#include "ai/cover/ucover.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation/skeleton/variant.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"

namespace {
ucover::manager g_manager;

// Cover values of the animation's variants save as the cover's id.
class manager_cover_refs final : public uskeleton::icover_refs {
public:
    // A reference whose cover is gone is saved as no_id, for which find gives back an empty
    // reference.
    u16 id_of(const uskeleton::variant::cover_ref& item) override
    {
        const ucover::cover* living = item.get();
        return living ? living->cover_id : ucover::cover::no_id;
    }
    uskeleton::variant::cover_ref find(u16 id) override { return ucover_manager->find(id); }
    bool xform(const uskeleton::variant::cover_ref& item, _matrix& out) override
    {
        const ucover::cover* living = item.get();
        if (!living)
            return false;
        out = living->create_xform();
        return true;
    }
};

manager_cover_refs s_cover_refs;
// The bool exists for its initialiser: the comma expression installs the adapter during static
// initialisation, with no call needed elsewhere.
const bool s_cover_refs_installed = (uskeleton::g_cover_refs = &s_cover_refs, true);

// One offset per pose, in the order of cover_tokens. The sitting and standing pairs mirror each
// other in x; the two popup poses have offsets of their own.
const _vec3<float> pose_offsets[ucover::pose_none] = {
    {-0.8f, 1.1f, 0.7f},   {0.8f, 1.1f, 0.7f}, {-0.8f, 1.6f, 0.7f},
    {0.8f, 1.6f, 0.7f},    {-0.21f, 1.3f, 0.22f}, {0.41f, 1.4f, 0.0f},
};
// Only the two standing poses have an offset here; the others hold zeros, which callers receive as
// a valid pointer and not as null.
const _vec3<float> enter270_offsets[ucover::pose_none] = {
    {0, 0, 0}, {0, 0, 0}, {-1.13f, 0, 2.74f}, {1.13f, 0, 2.74f}, {0, 0, 0}, {0, 0, 0},
};

// Truncates towards zero, so 2.9 gives 2 and -2.9 gives -2, and cell 0 spans both sides of the
// origin. The clamp keeps the cast within s16, and since fmin ignores NaN, such a coordinate lands
// in cell 32767.
s16 grid_cell(float coordinate)
{
    const float clamped = std::fmax(std::fmin(coordinate, 32767.0f), -32767.0f);
    return s16(clamped);
}

// The index order, (a, b) both signed: with a taken unsigned the cells
// of negative a would sort after the positive ones, and a search whose
// range crosses a = 0 would start past the covers it should find. Compared
// field by field: a file's cells may be anything, the least included.
bool index_before(const ucover::hcc_index_entry& x, const ucover::hcc_index_entry& y)
{
    return x.a != y.a ? x.a < y.a : x.b < y.b;
}

} // namespace

ucover::manager* ucover_manager = &g_manager;

namespace ucover {

// ---- ids ------------------------------------------------------------------------------

void id_generator::reset()
{
    // A set bit means a free id, and a nonzero summary word means that its block of 256 ids still
    // has one.
    std::memset(m_bits, 0xFF, sizeof m_bits);
    std::memset(m_summary, 0xFF, sizeof m_summary);
    m_hint = 0;
}

// Rebuilds the block's summary from its eight words. It must follow each change to them, since
// new_id skips a block whose summary is 0.
void id_generator::summarise(u32 block)
{
    u32 any = 0;
    for (u32 w = 0; w < 8; ++w)
        any |= m_bits[block * 8 + w];
    m_summary[block] = any;
}

// Takes one particular id, failing if it is in use. Id 300 is bit 12 of word 9, in block 1.
bool id_generator::claim(u16 id)
{
    if (!is_free(id))
        return false;
    m_bits[id >> 5] &= ~(1u << (id & 31));
    summarise(id >> 8);
    // The next search starts in the following block, so ids handed out in a row come from
    // different blocks while these have room: after claiming 5, new_id tries 256 first.
    m_hint = ((id >> 8) + 1) % blocks;
    return true;
}

// Goes round the blocks once from the hint and takes the lowest free id of the first block with
// room. Returns none when the round finds nothing.
u16 id_generator::new_id()
{
    for (u32 step = 0; step < blocks; ++step) {
        const u32 block = (m_hint + step) % blocks;
        if (m_summary[block] == 0)
            continue;
        for (u32 w = 0; w < 8; ++w) {
            const u32 word = m_bits[block * 8 + w];
            if (word == 0)
                continue;
            const u32 id = block * 256 + w * 32 + u32(__builtin_ctz(word));
            // 0xFFFF means none, so it is never handed out.
            if (id == none)
                break;
            claim(u16(id));
            return u16(id);
        }
    }
    return none;
}

void id_generator::release(u16 id)
{
    m_bits[id >> 5] |= 1u << (id & 31);
    summarise(id >> 8);
    // Moves the hint past this block, so a freed id is not the first candidate for the next cover.
    m_hint = ((id >> 8) + 1) % blocks;
}

// Keeps the wanted id when it is free and otherwise hands out another, so callers must use the
// returned value and be ready for none.
u16 manager::id_check(u16 id)
{
    if (id != cover::no_id && ids.claim(id))
        return id;
    return new_id();
}

u16 manager::new_id()
{
    const u16 id = ids.new_id();
    if (id == id_generator::none)
        rlog("!G covers: every cover id is in use");
    return id;
}

// ---- the tables -----------------------------------------------------------------------

manager::manager()
{
    hcc_index.reserve(512);
}

manager::~manager() = default;

// The id serves directly as the index into the table. An id past the end gives an empty pointer,
// as no_id does.
gtl::weak_ptr<cover> manager::find(u16 id)
{
    if (id == cover::no_id || id >= covers.size())
        return {};
    return gtl::weak_ptr<cover>(&covers[id]);
}

// The slot is made first and filled in place. If loading leaves it without an id it is the last
// slot, so removing it disturbs no other cover.
cover* manager::spawn_cover_record(u_archive& in, u32 mode)
{
    cover* made = covers.emplace_back();
    if (!made) {
        rlog("!G covers: no room for another cover");
        return nullptr;
    }
    made->load_dynamic(in, 0, mode);
    invalidate_positions();
    if (made->cover_id == cover::no_id) {
        covers.pop_back();
        return nullptr;
    }
    return made;
}

gtl::weak_ptr<cover> manager::add_cover(const cover& made)
{
    // A cover added here must have an id equal to its index, because find looks it up that way. If
    // id_check offers another, that id is released again and the cover is refused.
    const u16 id = id_check(u16(covers.size()));
    if (id != covers.size()) {
        if (id != cover::no_id)
            ids.release(id);
        rlog("!G covers: no id for another cover");
        return {};
    }
    cover* added = covers.emplace_back(made);
    if (!added) {
        ids.release(id);
        rlog("!G covers: no room for another cover");
        return {};
    }
    // The copy brought the source's id along; it is replaced by the one just claimed.
    added->cover_id = id;
    invalidate_positions();
    return gtl::weak_ptr<cover>(added);
}

cover_link manager::spawn_cover(u_archive& in, u32 mode)
{
    cover* made = spawn_cover_record(in, mode);
    return made ? cover_link(gtl::weak_ptr<cover>(made)) : cover_link();
}

// The id is released first, while the reference still names the doomed cover. Neighbouring swaps
// then carry it to the end, where it is popped: destroying index 1 of 4 swaps 1 with 2, then 2
// with 3. The other covers keep their order, but the reference and earlier weak pointers to moved
// covers are no longer usable.
void manager::destroy(cover& item)
{
    const u32 at = u32(&item - covers.data());
    if (at >= covers.size())
        return;
    item.unload_dynamic();
    for (u32 i = at; i + 1 < covers.size(); ++i)
        swap(covers[i], covers[i + 1]);
    covers.pop_back();
    invalidate_positions();
    // Must come after the table has its final shape, since links are tested against the covers as
    // they now stand.
    cleanup_links();
}

void manager::spawn_group(u_archive& in)
{
    if (group* made = groups.emplace_back())
        made->load_dynamic(in);
    else
        rlog("!G covers: no room for another cover group");
}

void manager::destroy_group(u32 index)
{
    if (index >= groups.size())
        return;
    // The last group fills the gap, so its index changes to that of the group removed.
    groups[index] = groups[groups.size() - 1];
    groups.pop_back();
}

// Drops links with an end that does not resolve, closing the gaps in one pass. The survivors keep
// their order, so links_sorted needs no change.
void manager::cleanup_links()
{
    u32 kept = 0;
    for (u32 i = 0; i < links.size(); ++i) {
        link& each = links[i];
        if (!each.from.try_link() || !each.to.try_link())
            continue;
        if (kept != i)
            links[kept] = each;
        ++kept;
    }
    while (links.size() > kept)
        links.pop_back();
}

link* manager::add_link(cover& from, cover& to)
{
    link* made = links.emplace_back();
    if (!made)
        return nullptr;
    made->from = cover_link(gtl::weak_ptr<cover>(&from));
    made->to = cover_link(gtl::weak_ptr<cover>(&to));
    // The new link goes to the end whatever its covers are, so the table can no longer count as
    // sorted.
    links_sorted = false;
    return made;
}

// Direction matters: a link from b to a does not match a to b. One call removes at most one link,
// the first that matches.
bool manager::remove_link(const cover& from, const cover& to)
{
    for (u32 i = 0; i < links.size(); ++i) {
        link& each = links[i];
        if (each.from.try_link() && each.to.try_link() && each.from.object_nolink().get() == &from &&
            each.to.object_nolink().get() == &to) {
            links.erase(i);
            return true;
        }
    }
    return false;
}

// The first group of that name wins. The search stops before no_group, so a real index cannot be
// mistaken for it.
u8 manager::cover_group_id(const str_shared& name) const
{
    for (u32 i = 0; i < groups.size() && i < cover::no_group; ++i)
        if (groups[i].name == name)
            return u8(i);
    return cover::no_group;
}

void manager::choose_cover_group(const char*, u_vector<named_id>& items) const
{
    for (const group& each : groups)
        if (!items.push_back({each.name, cover::no_id}))
            return;
}

// Only the low 8 bits of the type count, and the first entry sharing a bit with them is returned,
// so table order decides when several match.
const link_inner_pair* manager::link_inner_type(u32 type) const
{
    for (const link_inner_pair& each : link_inner_types)
        if ((each.mask & type & 0xFF) != 0)
            return &each;
    return nullptr;
}

const _vec3<float>* manager::cover_offset(u32 pose)
{
    return pose < pose_none ? &pose_offsets[pose] : nullptr;
}

const _vec3<float>* manager::cover_enter270_offset(u32 pose)
{
    return pose < pose_none ? &enter270_offsets[pose] : nullptr;
}

// Accepts pose_none too, which has a name but no offset.
const char* manager::cover_name(u32 pose)
{
    return pose < pose_count ? cover_tokens[pose] : nullptr;
}

u32 manager::find_cover(u16 pe_index) const
{
    for (u32 i = 0; i < covers.size(); ++i)
        if (covers[i].pe_index == pe_index)
            return i;
    return 0xFFFFFFFFu;
}

// ---- the human combat covers -------------------------------------------------------------

void manager::clear_human_combat_covers()
{
    hccs.clear(true);
    hcc_index.clear();
    hcc_axis = 1;
}

// The axis picks which coordinate is sorted first: x when it is nonzero, otherwise z. At x = 12.7,
// z = -3.4 the cell is (12, -3) for axis 1 and (-3, 12) for axis 0. find_nearest_hcc must choose
// the same way.
hcc_index_entry manager::index_entry(const _vec3<float>& at, u16 cover_id, u16 record, u8 axis)
{
    hcc_index_entry entry{{at.x, at.y, at.z}, 0, 0, cover_id, record};
    entry.a = grid_cell(axis ? at.x : at.z);
    entry.b = grid_cell(axis ? at.z : at.x);
    return entry;
}

void manager::set_human_combat_covers(const human_combat_cover* records, u32 count, const hcc_index_entry* index,
                                      u32 entries, u8 axis)
{
    clear_human_combat_covers();
    if (!hccs.resize(count) || !hcc_index.resize(entries)) {
        rlog("! covers: no room for %u human combat covers; the level has none", count);
        clear_human_combat_covers();
        return;
    }
    std::memcpy(hccs.data(), records, count * sizeof(human_combat_cover));
    std::memcpy(hcc_index.data(), index, entries * sizeof(hcc_index_entry));
    // Set after the clear, which puts the axis back to 1. The covers must already be loaded,
    // because validation drops records whose id lies past the table.
    hcc_axis = axis;
    validate_human_combat_covers();
}

// Takes both tables as raw bytes and copies them, so the source needs no alignment. One count
// serves for both.
void manager::adopt_human_combat_covers(const u8* records, const u8* index, u32 count, u8 axis)
{
    clear_human_combat_covers();
    if (!hccs.resize(count) || !hcc_index.resize(count)) {
        rlog("! covers: no room for %u human combat covers; the level has none", count);
        clear_human_combat_covers();
        return;
    }
    std::memcpy(hccs.data(), records, count * sizeof(human_combat_cover));
    std::memcpy(hcc_index.data(), index, count * sizeof(hcc_index_entry));
    hcc_axis = axis;
    validate_human_combat_covers();
}

// Drops index entries and records that name no cover or record, sorts the
// records by cover id and the index by cell, and points each entry at its
// cover's record again.
void manager::validate_human_combat_covers()
{
    u32 skipped = 0, kept = 0;
    for (u32 i = 0; i < hcc_index.size(); ++i) {
        const hcc_index_entry entry = hcc_index[i];
        // Entries are checked while their record numbers still fit the table as delivered, so this
        // must run before records are dropped or sorted.
        if (entry.cover_id >= covers.size() || entry.record >= hccs.size() ||
            hccs[entry.record].cover_id != entry.cover_id) {
            ++skipped;
            continue;
        }
        hcc_index[kept++] = entry;
    }
    while (hcc_index.size() > kept)
        hcc_index.pop_back();
    kept = 0;
    bool moved = false;
    for (u32 i = 0; i < hccs.size(); ++i) {
        if (hccs[i].cover_id >= covers.size()) {
            ++skipped;
            moved = true;
            continue;
        }
        if (kept != i)
            hccs[kept] = hccs[i];
        ++kept;
    }
    while (hccs.size() > kept)
        hccs.pop_back();
    // The level tools write both tables in order: sorting is for the files
    // that are not.
    const auto by_id = [](const human_combat_cover& x, const human_combat_cover& y) { return x.cover_id < y.cover_id; };
    if (!std::is_sorted(hccs.begin(), hccs.end(), by_id)) {
        std::stable_sort(hccs.begin(), hccs.end(), by_id);
        moved = true;
    }
    // Records dropped or sorted: each entry points at its cover's again.
    if (moved)
        for (hcc_index_entry& entry : hcc_index)
            entry.record = u16(record_of(entry.cover_id) - hccs.data());
    // Comes last and reorders only the entries, whose record numbers are already right. With 8
    // covers and records for ids 9, 3 and 5, the first is dropped, and the entry for cover 5
    // changes from record 2 to record 1.
    if (!std::is_sorted(hcc_index.begin(), hcc_index.end(), index_before))
        std::stable_sort(hcc_index.begin(), hcc_index.end(), index_before);
    if (skipped)
        rlog("!G covers: %u human combat cover records or index entries name no cover or record; they are skipped",
             skipped);
}

// A binary search, valid only while the records are sorted by cover id. Where several share an id,
// the first is returned.
const human_combat_cover* manager::record_of(u16 cover_id) const
{
    const human_combat_cover* end = hccs.data() + hccs.size();
    const human_combat_cover* at = std::lower_bound(
        hccs.data(), end, cover_id, [](const human_combat_cover& x, u16 id) { return x.cover_id < id; });
    return at != end && at->cover_id == cover_id ? at : nullptr;
}

bool manager::find_corresponding_hcc(const cover& item, const human_combat_cover*& record) const
{
    record = record_of(item.cover_id);
    return record != nullptr;
}

bool manager::find_corresponding_hcc(const gtl::weak_ptr<cover>& item, gtl::weak_ptr<cover>& out)
{
    const human_combat_cover* record = nullptr;
    const cover* found = item.get();
    out = found && find_corresponding_hcc(*found, record) ? item : gtl::weak_ptr<cover>();
    return out.get() != nullptr;
}

// Searches a square of cells, then measures the horizontal distance of what it finds. On axis 1,
// position x = 10.5, z = -3.2 with distance 4 gives a from 6 to 14 and b from -7 to 0.
bool manager::find_nearest_hcc(const _vec3<float>& position, float distance, float height, gtl::weak_ptr<cover>& out,
                               const human_combat_cover*& record)
{
    const float first = hcc_axis ? position.x : position.z;
    const float second = hcc_axis ? position.z : position.x;
    const s16 a0 = grid_cell(first - distance), a1 = grid_cell(first + distance);
    const s16 b0 = grid_cell(second - distance), b1 = grid_cell(second + distance);
    hcc_index_entry low{};
    low.a = a0;
    low.b = b0;
    const hcc_index_entry* end = hcc_index.data() + hcc_index.size();
    const hcc_index_entry* nearest = nullptr;
    float best = distance * distance;
    // Starts at the first entry not before (a0, b0) and ends once a leaves the range. Inside it b
    // rises and falls with each new a, so b is tested per entry and must not end the loop.
    for (const hcc_index_entry* at = std::lower_bound(static_cast<const hcc_index_entry*>(hcc_index.data()), end, low, index_before);
         at != end && at->a >= a0 && at->a <= a1; ++at) {
        if (at->b < b0 || at->b > b1 || std::fabs(at->position[1] - position.y) >= height)
            continue;
        const float dx = at->position[0] - position.x, dz = at->position[2] - position.z;
        const float squared = dx * dx + dz * dz;
        // Strictly less, so an entry exactly at the limit is not found and the earlier of two
        // equally near ones is kept.
        if (squared < best) {
            best = squared;
            nearest = at;
        }
    }
    if (!nearest)
        return false;
    record = &hccs[nearest->record];
    out = find(nearest->cover_id);
    return out.get() != nullptr;
}

bool manager::find_nearest_hcc(const _vec3<float>& position, float distance, float height, gtl::weak_ptr<cover>& out,
                               gtl::weak_ptr<cover>& hcc)
{
    // Works on locals, so both outputs stay untouched on failure. On success both receive the same
    // cover.
    const human_combat_cover* record = nullptr;
    gtl::weak_ptr<cover> found;
    if (!find_nearest_hcc(position, distance, height, found, record))
        return false;
    out = found;
    hcc = found;
    return true;
}

// ---- the covers' share of a saved game -----------------------------------------------------

void manager::load_active(u_archive& in, u16 version)
{
    // States are matched to covers by position, not by id, so the table must have the order it had
    // when saved. With 12 saved and 10 present, the last two go to the scratch cover; with fewer
    // saved, the remaining covers are left alone.
    const u32 count = in.r_u32(0, "covers");
    // A save of more covers than the level has: the surplus is read past
    // into a scratch cover, so the archive stays in step.
    cover surplus;
    for (u32 i = 0; i < count && !in.failed(); ++i)
        (i < covers.size() ? covers[i] : surplus).load_active(in, version);
    if (count > covers.size())
        rlog("!G covers: the save holds %u covers, the level %u; the rest are dropped", count, covers.size());
}

void manager::save_active(u_archive& out) const
{
    out.w_u32(0, "covers", "u32", covers.size());
    for (const cover& each : covers)
        each.save_active(out);
}

void manager::unload_dynamic()
{
    links.clear(true);
    links_sorted = true;
    pe_links.clear(true);
    pe_links_resolved = true;
    pe_dist_coefs.clear(true);
    pe_dist_infos.clear(true);
    groups.clear(true);
    // Ids are released while the records still exist; clearing the table first would leave them
    // marked as used.
    for (cover& each : covers)
        each.unload_dynamic();
    covers.clear(true);
    invalidate_positions();
    clear_human_combat_covers();
}

// ---- listeners --------------------------------------------------------------------------------

bool manager::add_listener(icover_listener* listener)
{
    // Duplicates are not checked for here; the result tells whether the listener was stored.
    return m_listeners.push_back(listener);
}

void manager::remove_listener(const icover_listener* listener)
{
    m_listeners.erase_fast_every(listener);
}

} // namespace ucover
