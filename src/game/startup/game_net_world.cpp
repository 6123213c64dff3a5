/*
 * Gives the network code its hold on the running game: weak object references, ids and indexes go
 * in, and calls on the entity registry, the level, the game, the menus and the console come out.
 * References and globals are looked up again on each call, because an object or the level may have
 * gone since the last one; the usual answer is then a neutral value such as false, 0, null or
 * no_entity. Uses of objects pass through apply_object_use, which sorts them by mode before it
 * touches the target. For interface clones the caller learns the number of entities from
 * ui_clone_count, and ui_clone takes an array of ids with its count.
 */
#include "game/startup/game_net_world.h"

#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "ai/cover/ucover.h"
#include "core/log/log.h"
#include "game/cgame/cgame.h"
#include "core/archive/u_archive.h"
#include "core/archive/u_archive_storage.h"
#include "game/records/level_tables.h"
#include "menu/menu_manager.h"
#include "network/net_core.h"
#include "network/net_input.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/vs/vs_block.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/save_data.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Null in two cases: there is no game, or the running game is not a cgame. Callers need one test
// for both.
const cgame* the_game()
{
    return g_game ? g_game->dcast_cgame() : nullptr;
}

} // namespace

// The inverse of find_entity: a reference that has lost its object becomes no_entity, and
// find_entity turns no_entity back into an empty reference without asking the registry.
u16 game_net_world::entity_id(const gtl::weak_ptr<uobject>& object) const
{
    const uobject* found = object.get();
    return found ? found->id : no_entity;
}

gtl::weak_ptr<uobject> game_net_world::find_entity(u16 id) const
{
    return g_entities && id != no_entity ? a_find_entity(id) : gtl::weak_ptr<uobject>();
}

str_shared game_net_world::object_name(const gtl::weak_ptr<uobject>& object) const
{
    const uobject* found = object.get();
    return found ? found->name() : str_shared();
}

gtl::weak_ptr<uobject> game_net_world::level_player() const
{
    return gtl::weak_ptr<uobject>(g_level ? g_level->player() : nullptr);
}

// Asks whether the object still exists, not whether it lives. A dead character that has not been
// destroyed is alive here; is_living asks the object itself.
bool game_net_world::alive(const gtl::weak_ptr<uobject>& object) const
{
    return object.get() != nullptr;
}

bool game_net_world::is_level_player(const gtl::weak_ptr<uobject>& object) const
{
    return object.get() == (g_level ? g_level->player() : nullptr);
}

u32 game_net_world::prop_count() const
{
    const cgame* game = the_game();
    return game ? game->net_prop_count() : 0;
}

bool game_net_world::prop_persistent(u32 id, s32& default_value) const
{
    const cgame* game = the_game();
    return game && game->net_prop_persistent(id, default_value);
}

// The value is checked in place and the call's own result is dropped. Without a game the value
// stays as it came.
void game_net_world::prop_value_check(u32 id, s32& value) const
{
    if (const cgame* game = the_game())
        (void)game->net_prop_value_check(id, value, 0);
}

str_shared game_net_world::level_map() const
{
    return g_level ? g_level->name() : str_shared();
}

bool game_net_world::level_running() const
{
    // Past the start frames of igame_level::load_state.
    return g_level && g_level->load_state() > 4;
}

// Whatever menu is open is hidden before the disconnect page is shown. The page gets an empty
// object reference, so it is not tied to an object in the world.
void game_net_world::host_lost()
{
    umainmenu::menu_manager* menus = mainmenu();
    if (!menus)
        return;
    menus->hide();
    menus->show(str_shared("mp_game_disconnect"), gtl::weak_ptr<uobject>());
}

void game_net_world::load_map(const char* map)
{
    // The console lowers the case of the line's arguments: the menu level,
    // the one map whose name keeps its case, is named as "000", which
    // "map" resolves to it.
    const char* name = str_shared(map) == menu_level_name() ? "000" : map;
    // The command depends on whether a level exists. For a map "abc" the console gets
    // "change_map_cl abc" with a level up and "map abc" without one.
    console()->execute("%s %s", g_level ? "change_map_cl" : "map", name);
    engine.waiter(nullptr);
}

void game_net_world::apply_difficulty()
{
    if (g_level)
        g_level->process_game_difficulty();
}

// ---- the object side of game events --------------------------------------------------------

bool game_net_world::is_player(const gtl::weak_ptr<uobject>& object) const
{
    uobject* found = object.get();
    return found && found->dcast_cplayer();
}

bool game_net_world::is_living(const gtl::weak_ptr<uobject>& object) const
{
    const uobject* found = object.get();
    return found && found->is_alive();
}

// Gives the object's center, not the origin of its transform. On false, out is left untouched.
bool game_net_world::position(const gtl::weak_ptr<uobject>& object, _vec3<float>& out) const
{
    const uobject* found = object.get();
    if (!found)
        return false;
    const _vector at = found->center();
    out = {at.x, at.y, at.z};
    return true;
}

bool game_net_world::hits_travel(const gtl::weak_ptr<uobject>& target, u32 bone, u32 second_bone) const
{
    uobject* found = target.get();
    if (!found)
        return false;
    // The bones arrive as u32 and are cut to 16 bits, so 0xFFFFFFFF reaches the object as 0xFFFF.
    if (found->should_send_hits(u16(bone), u16(second_bone)))
        return true;
    // The walk starts at the object itself and climbs its parents, so a hit on something attached
    // to an NPC travels like a hit on the NPC, even when the object itself did not ask for it.
    for (uobject* each = found; each; each = each->parent.get())
        if (each->dcast_base_npc())
            return true;
    return false;
}

bool game_net_world::friends(const gtl::weak_ptr<uobject>& target, const gtl::weak_ptr<uobject>& initiator) const
{
    return friend_npc_test(target, initiator.get(), 1);
}

// Index 0 is also the answer when there is no game or the game does not know the class
// (0xFFFFFFFF), so a 0 does not prove that the class was found. The other direction, weapon_class,
// uses 0xFFFFFFFF when there is no game.
u32 game_net_world::weapon_index(u32 weapon_class) const
{
    const cgame* game = the_game();
    const u32 index = game ? game->weapon_id(u_identifier_typed<1>(weapon_class)) : 0;
    return index == 0xFFFFFFFF ? 0 : index;
}

u32 game_net_world::weapon_class(u32 index) const
{
    const cgame* game = the_game();
    return game ? game->weapon_by_id(index).value() : 0xFFFFFFFF;
}

void game_net_world::hit(const gtl::weak_ptr<uobject>& target, hit_info& hit)
{
    if (uobject* found = target.get())
        (void)found->hit(hit);
}

// The taker must be a player; another kind of object gets false before the used object is asked.
// The out value exists to satisfy the call and is dropped.
bool game_net_world::can_be_taken(const gtl::weak_ptr<uobject>& used, const gtl::weak_ptr<uobject>& player) const
{
    const uobject* object = used.get();
    uobject* user = player.get();
    const cplayer* taker = user ? user->dcast_cplayer() : nullptr;
    int out = 0;
    return object && taker && object->can_be_taken(taker, 0, out, 0, 0);
}

void game_net_world::apply_use(const gtl::weak_ptr<uobject>& user, const gtl::weak_ptr<uobject>& used, u32 mode,
                               u8 value)
{
    apply_object_use(user, used, mode, value);
}

bool game_net_world::can_be_thrown(const gtl::weak_ptr<uobject>& thrown, const gtl::weak_ptr<uobject>& thrower,
                                   u8 flags) const
{
    const uobject* object = thrown.get();
    // Spreads the low five bits of flags into five int arguments, bit 0 first: 0x05 gives 1, 0, 1,
    // 0, 0. net_throw unpacks its flags the same way, so a change of the bit order must be made in
    // both.
    const auto bit = [flags](u32 i) { return int((flags >> i) & 1); };
    return object && object->can_be_thrown(thrower.get(), bit(0), bit(1), bit(2), bit(3), bit(4));
}

void game_net_world::net_throw(const gtl::weak_ptr<uobject>& thrown, const gtl::weak_ptr<uobject>& thrower,
                               const _vec3<float>& position, const _vec3<float>& velocity, u32 time, u8 flags,
                               float speed)
{
    const auto bit = [flags](u32 i) { return int((flags >> i) & 1); };
    if (uobject* object = thrown.get())
        object->net_throw(thrower, position, velocity, time, bit(0), bit(1), bit(2), bit(3), bit(4), speed);
}

// The pointer is borrowed from the object and holds no reference, so do not keep it beyond the
// object's life.
loot_source* game_net_world::loot_source_of(const gtl::weak_ptr<uobject>& object) const
{
    uobject* found = object.get();
    return found ? found->dcast_loot_source() : nullptr;
}

namespace {

// Writes the object's id, then each living child's whole subtree before the next child. If 10 has
// children 11 and 12, and 11 has child 13, the ids come out as 10, 11, 13, 12. The count is shared
// by the whole recursion, so with a capacity of 3 the list stops after 13.
void add_family(const uobject& object, u16* out, u32 capacity, u32& count)
{
    if (count >= capacity)
        return;
    out[count++] = object.id;
    for (const uobject::object_ref& child : object.children)
        if (const uobject* living = child.get())
            add_family(*living, out, capacity, count);
}

} // namespace

// Returns the number of ids written, 0 when the object is gone. A result equal to the capacity may
// mean that the family was cut short.
u32 game_net_world::family_ids(const gtl::weak_ptr<uobject>& object, u16* out, u32 capacity) const
{
    u32 count = 0;
    if (const uobject* found = object.get())
        add_family(*found, out, capacity, count);
    return count;
}

void game_net_world::destroy_net(const gtl::weak_ptr<uobject>& object)
{
    if (g_entities)
        g_entities->e_destroy_net(object);
}

bool game_net_world::show_chat(const str_shared& sender, const char* text)
{
    if (!g_level)
        return false;
    // The sender's text can be null, and %s needs a real string, hence the empty one in its place.
    rlog("[chat] %s: %s", sender.c_str() ? sender.c_str() : "", text);
    return true;
}

void game_net_world::signal(u32 id, u16 entity, u16 graph_index, int scope)
{
    if (g_level)
        g_level->signal_received(id, entity, str_shared(), graph_index, scope);
}

void game_net_world::perform_deferred()
{
    if (g_entities)
        g_entities->perform_deff_actions();
}

void game_net_world::collect_garbage()
{
    if (g_entities)
        g_entities->e_garbage_collect();
}

// ---- uses ------------------------------------------------------------------------------------

namespace {

// True for a reference that still leads to a player who is alive. apply_object_use relies on this
// when it reads the user's name right after the test.
bool living_player(const gtl::weak_ptr<uobject>& user)
{
    uobject* object = user.get();
    return object && object->dcast_cplayer() && object->is_alive();
}

// Modes 0 to 4: a player's use of the object, as the object's own use
// operations.
void apply_player_use(uobject& target, const gtl::weak_ptr<uobject>& user, u32 mode)
{
    switch (mode) {
    case net_core::use_begin: target.use_begin(user); break;
    case net_core::use_end: target.use_end(user); break;
    case net_core::use_begin_end:
        target.use_begin(user);
        target.use_end(user);
        break;
    case net_core::use_replace: target.use_replace(user); break;
    case net_core::use_begin_take:
        target.use_begin(user);
        target.use_take(user);
        break;
    default: break;
    }
}

// Modes 6 to 11, which need their user.
void apply_actor_use(uobject* target, const gtl::weak_ptr<uobject>& user, u32 mode, u8 value)
{
    switch (mode) {
    case net_core::use_arm:
        if (target)
            target->net_arm(user);
        break;
    case net_core::use_disarm:
        if (target)
            target->net_disarm(user);
        break;
    case net_core::use_med:
        if (target)
            target->net_med();
        break;
    // The two modes share one call and differ in its last argument, true for 10 and false for 9.
    // The target may be null here and then goes on as an empty reference.
    case 9:
    case 10:
        if (g_level)
            g_level->do_navi_item_interest(user, gtl::weak_ptr<uobject>(target), mode == 10);
        break;
    case net_core::use_info:
        // The roles turn round in this mode: the user is the one called, with the target as its
        // argument. user.get() is used without a test because apply_object_use has already checked
        // it.
        if (cplayer* caller = user.get()->dcast_cplayer(); caller && target)
            caller->net_apply_use_info(target, value);
        break;
    default: break;
    }
}

} // namespace

// Splits the modes into three bands with different needs. Below use_explode both the target and a
// living player are required; use_explode needs the target but not the user, who may be gone by
// then; the modes above it need the user, and each decides for itself about a missing target.
void apply_object_use(const gtl::weak_ptr<uobject>& user, const gtl::weak_ptr<uobject>& used, u32 mode, u8 value)
{
    uobject* target = used.get();
    if (mode < net_core::use_explode) {
        if (!target || !living_player(user))
            return;
        rlog("* net: use of '%s' by '%s', mode %u", target->name().c_str(), user.get()->name().c_str(), mode);
        apply_player_use(*target, user, mode);
        return;
    }
    if (mode == net_core::use_explode) {
        if (target)
            target->net_explode(user);
        return;
    }
    if (user.get())
        apply_actor_use(target, user, mode, value);
}

bool game_net_world::block_reference(const vs::block* block, u16& entity, u16& graph, u16& index) const
{
    // serialize also gives a name, which is dropped here; the reference travels as its three
    // numbers. find_block passes an empty name in the same place.
    str_shared name;
    return vs::block::serialize(entity, name, graph, index, block);
}

net_block_targets game_net_world::find_block(u16 entity, u16 graph, u16 index) const
{
    // Starts as null, so a lookup that finds nothing gives an empty result. Otherwise the same
    // block is returned as seen through five interfaces, and their order in the braces must match
    // the fields of net_block_targets.
    vs::block* found = nullptr;
    vs::block::deserialize(entity, str_shared(), graph, index, found, 1);
    if (!found)
        return {};
    return {found->dcast_inet_ctf(), found->dcast_inet_hq(), found->dcast_inet_input(), found->dcast_inet_menu_event(),
            found->dcast_iaction_clone()};
}

// A cover that is gone gives no_entity, the same marker that entity ids use.
u16 game_net_world::cover_index(const gtl::weak_ptr<ucover::cover>& cover) const
{
    const ucover::cover* found = cover.get();
    return found ? found->cover_id : no_entity;
}

gtl::weak_ptr<ucover::cover> game_net_world::find_cover(u16 index) const
{
    return ucover_manager ? ucover_manager->find(index) : gtl::weak_ptr<ucover::cover>();
}

// The result says whether there was a level to ask, not whether something was cloned; that has to
// be read from the lists.
bool game_net_world::serial_clone(const gtl::weak_ptr<uobject>& source, const gtl::weak_ptr<uobject>& place,
                                  const gtl::weak_ptr<ucover::cover>& cover, u_vector<net_clone_item>& items,
                                  u_vector<gtl::weak_ptr<uobject>>& sources, u_vector<gtl::weak_ptr<uobject>>& clones,
                                  bool clone_flag)
{
    if (!g_level)
        return false;
    g_level->do_serial_clone(source, place, cover, items, sources, clones, clone_flag ? 1 : 0);
    return true;
}

// ---- the relevance set -------------------------------------------------------------------------

bool game_net_world::relevance_candidate(const gtl::weak_ptr<uobject>& object) const
{
    const uobject* found = object.get();
    // A dynamic object is turned down even when it has an active state.
    return found && !found->is_dynamic() && found->has_active_state();
}

// A gone object gets -1 and not 0, so it sorts below an object whose priority is 0.
float game_net_world::net_priority(const gtl::weak_ptr<uobject>& object) const
{
    const uobject* found = object.get();
    return found ? found->net_priority() : -1.0f;
}

bool game_net_world::eye_direction(const gtl::weak_ptr<uobject>& object, _vec3<float>& out) const
{
    const uobject* found = object.get();
    if (!found)
        return false;
    const _vector at = found->eye_direction();
    out = {at.x, at.y, at.z};
    return true;
}

// For whole numbers this is the same test as the "> 4" in level_running, so a change to the load
// states must reach both.
bool game_net_world::level_loaded() const { return g_level && g_level->load_state() >= 5; }

// ---- snapshots -----------------------------------------------------------------------------

bool game_net_world::has_entities() const
{
    return g_entities != nullptr;
}

u32 game_net_world::net_type(const gtl::weak_ptr<uobject>& object) const
{
    const uobject* found = object.get();
    return found ? found->net_type() : 0;
}

void game_net_world::net_export(const gtl::weak_ptr<uobject>& object, const gtl::intrusive_ptr<vfs::istorage>& out,
                                const _vec3<float>& origin) const
{
    if (uobject* found = object.get())
        found->net_export(out, origin);
}

void game_net_world::net_import(const gtl::weak_ptr<uobject>& object, const gtl::intrusive_ptr<vfs::ireader>& in,
                                const _vec3<float>& origin, u32 age)
{
    // For a gone object nothing is read and the reader stays where it was, so a caller with more
    // records in the same stream must step over this one itself.
    if (uobject* found = object.get())
        found->net_import(in, origin, age);
}

gtl::weak_ptr<uobject> game_net_world::control_entity() const
{
    return gtl::weak_ptr<uobject>(g_level ? g_level->controlled_entity() : nullptr);
}

void game_net_world::play_local_body(const gtl::weak_ptr<uobject>& body)
{
    uobject* object = body.get();
    if (!g_level || !object)
        return;
    // Set only on a change: each set runs the old object's deinit_control.
    if (g_level->controlled_entity() != object)
        g_level->control_entity(object);
    // Tested apart from control, because the level can already control the body while it still
    // views another object.
    if (g_level->viewed_entity() != object)
        g_level->view_entity(object);
}

bool game_net_world::view_position(_vec3<float>& out) const
{
    const _vector& at = engine.camera().position;
    out = {at.x, at.y, at.z};
    return true;
}

// ---- the joiner's quick save ------------------------------------------------------------------

bool game_net_world::quick_save(vfs::istorage& out)
{
    // Taken from g_game directly because the_game() returns a const game, and the save is run on
    // one that can be changed.
    cgame* game = g_game ? g_game->dcast_cgame() : nullptr;
    save_data data;
    // The steps run left to right and stop at the first failure: the game fills the record, the
    // record is compressed, and the last step writes it to out. A failed save or compression
    // therefore never reaches the writing step.
    return game && game->perform_save(data, 1) && data.compress_save() && igame::save_save_bin(data, out) != 0;
}

bool game_net_world::quick_load(const u8* data, u32 size)
{
    save_data record;
    // The reader takes its size as a signed 32-bit number, so the data must be smaller than 2 GB.
    vfs::ireader in(data, s32(size));
    if (!igame::load_save_bin(record, in, 0))
        return false;
    // The record is a local passed by address and ends with this method. True means that it was
    // read and handed to the loader; the loader's own outcome is not looked at.
    engine.loader_execute_QL(nullptr, &record, 0);
    return true;
}

// ---- ui clones --------------------------------------------------------------------------------

namespace {

// The weapon data's two spawn forms and its count; false without it.
bool weapon_spawns(u32 sub_class, u32 data_id, storage_ptr& simple, storage_ptr& complex, u32& count)
{
    const level_tables* tables = g_level ? g_level->type_tables() : nullptr;
    // The range is tested before the number is cast to the enum, so an out-of-range sub-class
    // never reaches the tables. True does not promise that either form has content, which is why
    // the callers test them with filled.
    return tables && sub_class < mp_class_type_rec::subclass_count &&
           tables->get_weapon_data(level_tables::wpn_subclass(sub_class), data_id, &simple, &complex, &count);
}

// A missing storage and an empty one count the same: that spawn form is not there.
bool filled(const storage_ptr& storage) { return storage && storage->size() > 0; }

} // namespace

// The number of entities one ui_clone makes up, found without creating any. The simple form gives
// the weapon data's count itself; the complex form multiplies it by the records in its "entities"
// list, so a count of 2 with 3 records gives 6.
u32 game_net_world::ui_clone_count(u32 sub_class, u32 data_id) const
{
    storage_ptr simple, complex;
    u32 count = 0;
    if (!weapon_spawns(sub_class, data_id, simple, complex, count) || (!filled(simple) && !filled(complex)))
        return 0;
    // The simple form wins when both are filled. ui_clone makes the same choice, and the two must
    // agree, or the number of ids would not fit the form that is spawned.
    if (filled(simple) || !g_entities)
        return count;
    u_archive_storage_ptr in = create_u_archive_storage(complex, 0, 0x10, nullptr);
    u16 version = entities_core::list_version;
    if (!in || !entities_core::e_load_params(*in, version))
        return 0;
    const auto records = in->r_array(0, "entities", "rec_%04d");
    return records ? count * records->count() : 0;
}

// Returns no_entity without a registry, so check the id before using it. An id that ends up unused
// goes back through release_entity_id.
u16 game_net_world::reserve_entity_id()
{
    return g_entities ? g_entities->e_reserve_id() : no_entity;
}

void game_net_world::release_entity_id(u16 id)
{
    if (g_entities)
        g_entities->e_release_id(id);
}

// ids must hold at least count entries. The count is passed on as given and not compared with the
// weapon data, whose own number is read into spawns and goes no further. True means that the clone
// call was made, false that the registry, the data or the archive was missing.
bool game_net_world::ui_clone(u32 sub_class, u32 data_id, const u16* ids, u32 count, u16 parent)
{
    storage_ptr simple, complex;
    u32 spawns = 0;
    if (!g_entities || !weapon_spawns(sub_class, data_id, simple, complex, spawns))
        return false;
    const bool plain = filled(simple);
    if (!plain && !filled(complex))
        return false;
    u_archive_storage_ptr in = create_u_archive_storage(plain ? simple : complex, 0, 0x10, nullptr);
    if (!in)
        return false;
    if (plain)
        g_entities->e_ui_clone_smpl(*in, count, ids, parent);
    else
        g_entities->e_ui_clone_cmlx(*in, count, ids, parent);
    return true;
}
