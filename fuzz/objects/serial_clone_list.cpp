// A clone request's item list comes through the network core's queue: the
// level checks its runs, markers and reserved ids before it copies. The
// input is a control byte (bit 0: the placing object lives; bit 1: a cover
// is given; bit 2: the clone flag), then items of three u16 each. A value
// with bit 15 set is taken as it stands; any other picks from the ids of
// the session: the source tree 300 > 301 > 302, the holder 400, the three
// ids reserved for a copy of the tree, the marker id and a free id.
#include <cstdint>

#include "ai/cover/ucover.h"
#include "entity_fuzz.h"
#include "level/entity_list_writer.h"
#include "fuzz_check.h"
#include "game/hud/dialog_mode.h"
#include "network/net_core.h"
#include "objects/spawning/clsid.h"
#include "vEdiroz/level/igame_level.h"
#include "fuzz_target.h"

namespace {

class host_network final : public net_core {
public:
    s32 local_player_index() const override { return 0; }
};

class quiet_dialog final : public dialog_mode {
public:
    void activate(const str_shared&, bool, const locale&, const locale&, bool, bool) override {}
    void deactivate() override {}
};

class fuzz_level final : public igame_level {
public:
    dialog_mode& dialog() override { return m_dialog; }

private:
    quiet_dialog m_dialog;
};

vfx::entity_fields entity(u16 id, u16 parent)
{
    vfx::entity_fields fields;
    fields.spawn = {.class_id = CLSID_ENTITY, .id = id, .parent_id = parent};
    fields.object = {.name = "e" + std::to_string(id), .visual = "box"};
    return fields;
}

void spawn_objects(entities_server& registry)
{
    entity_fuzz::spawn_records(
        registry, vfx::entity_records({entity(300, 0xFFFF), entity(301, 300), entity(302, 301), entity(400, 0xFFFF)}),
        4);
    registry.e_perform_deff_actions();
}

} // namespace

FUZZ_TARGET(serial_clone_list)(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    entity_fuzz::session session;
    entities_server& registry = session.registry;
    host_network network;
    fuzz_level level;
    unet = &network;
    g_level = &level;
    spawn_objects(registry);
    const entities_core::object_ref source = registry.e_find_simple(300), holder = registry.e_find_simple(400);
    u_vector<entities_core::clone_item> prepared;
    if (uobject* tree = source.get())
        registry.e_clone_prepare(*tree, prepared, 400);
    u16 ids[9] = {300, 301, 302, 400, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 900};
    for (u32 i = 0; i < prepared.size() && i < 3; ++i)
        ids[4 + i] = prepared[i].clone_id;

    u_vector<entities_core::clone_item> items;
    for (size_t at = 1; at + 6 <= size; at += 6) {
        u16 values[3];
        for (u32 k = 0; k < 3; ++k) {
            const u16 raw = u16(data[at + 2 * k] | data[at + 2 * k + 1] << 8);
            values[k] = raw & 0x8000 ? raw : ids[raw % 9];
        }
        if (!items.push_back({values[0], values[1], values[2]}))
            break;
    }
    gtl::intrusive_ptr<ucover::cover> cover(new ucover::cover);
    const gtl::weak_ptr<ucover::cover> at_cover = data[0] & 2 ? gtl::weak_ptr<ucover::cover>(cover.get()) : nullptr;
    const u32 before = registry.size();
    u_vector<entities_core::object_ref> sources, clones;
    level.do_serial_clone(source, data[0] & 1 ? holder : entities_core::object_ref(), at_cover, items, sources,
                          clones, data[0] & 4);
    check(sources.size() == clones.size());
    check(registry.size() <= before + clones.size());
    g_level = nullptr;
    unet = nullptr;
    return 0;
}
