// Saves the demo level and loads the save back in place, driving the real
// engine in this process by console lines, as a player at the console
// would: the start ("-map 000" by default), frames until the level's start-up motions
// rest, "gamesave demo" until the save file
// "<edition>_demo" is written anew (a file older than the request does not
// count), "gameload demo", frames, "quit". The file must hold the game's
// checkpoint (its header names the level; its bytes are the checkpoint's
// record), the load must go through, and every object of the level is
// compared with its state when the save was built: the same objects (id,
// class, name, parent), each with the same spawn record and the same active
// data (a body the physics drives or an object its root mover places: its
// pose within 1 mm; every object: its spawn record without its ambient
// occlusion, which is recast whenever it is drawn, and the occlusion of an
// object with running state as the load restored it; its active data
// without its usable mark, which the level's use pass recomputes, and the
// mark its restored state gives; a deadline that had passed at the save is
// saved as all ones and comes back unset, as every load leaves it, and is
// compared so),
// and a skeletal object its locators' transforms within 1 mm. The root walker must stand about 1.4 m on from where it spawned,
// carried there by its walk's root key. Any of these
// failing gives a non-zero exit status; two runs in one user data folder
// both write and load. The checks made after the load all run, and the last
// line names those that failed ("demo_save: 2 check(s) failed: heat,
// pool"): a check's own line shows rounded figures, or only its passing
// form, and a failure would otherwise show as no more than the status.
//
// An animation graph never rests (its looped motions run on): the game is
// held paused under a reason of this tool's own while the save is built and
// the objects' state taken, and an object that runs a graph, plays
// sequences, was saved with its motions playing, is an NPC remembering
// what it perceived or an item copy still locked to the player is compared
// as the load restored it, under the load's own pause, not frames later.
//
// The level graph's scheduler registration must come back registered and
// finished ("_do_register", "finish_sig").
//
// The demo player holds the firearm "demo_pickup_ahead", taken before the
// save: after the load it must be in its hands again ("demo_save: the
// firearm in the hands came back into them"). It puts on its gas mask and
// its night vision (worn, switched off) before the save ("demo_save: the
// demo player wears ..."), which are on it again after the load
// ("demo_save: after the load the gas mask is on ..."). Given the knife's
// fast slot before the save, its inventory's wish prints the same line
// before the save and after the load ("demo_save: inventory target ...").
//
// The level's rifle is saved with 25 cartridges and a burst length of 3 and
// must come back with them and its scope ("demo_save: the rifle came back
// with 25 loaded (chamber 1), a burst of 3 and 1 attachment(s)").
//
// Before the save the console blends the environment towards the night
// ("environment night\demo_night,60"); the load must give back both
// presets, the blend's factor and the time it has left.
//
// The swing door is saved on its way: after it has opened, its motion
// control is told "bwd" and the save is made once the door has closed a
// fifth of the way; after the load its backward motion must play on with
// the control's pending end callback.
//
// After the load the player's torch link must name its torch, and the
// level graph's torch trigger must hear two switches of it ("demo_save:
// the loaded player's torch 'demo_torch' switched twice, the level graph
// heard 2"). At the end the demo player is reset for the next level as the
// level's player save does, after its torch was moved off it: the reset's
// lines are printed ("demo_save: nextlevel: !G nextlevel: players' torch
// is not attached to player") and the torch must hang from the player
// again; then it dies by a blow of its own and the graph's player die
// trigger must echo it ("demo_save: the player's death was heard by the
// level graph"). Brought back, it is carried by "nextlevel" to the second
// demo level, "l02_demo_yard", with its torch moved off it first: the
// save's reset lines are printed ("demo_save: carried: !G nextlevel: ...")
// and it must stand where the yard's own player stood, with its torch and
// its firearm in its hands.
//
// The demo handcar is saved mid-track: driven at half its pump until it
// has gone half a metre along its track and brought to rest there; the
// load must give back its track position and speed ("demo_save: the
// handcar came back at its track position and speed"). It is saved during
// the go-to the level started toward its end marker: after the load it is
// driven on past the marker and left to rest, and the go-to's "demo:
// handcar arrived" must still come, once ("demo_save: the loaded handcar's
// go-to arrived").
//
// The level graph's session blocks (level/demo/demo_session.h): before
// the save the crate its "set physics props" block holds in the air must
// hang there and fall once "kinematic" 2 reaches it ("demo_save: the
// hovering crate hung at ... (kinematic) and fell once dynamic ..."); after
// the load a cut scene's "activate input" takes the input until a tap of E
// (bound to "use") skips it, "skipped" echoing once ("demo_save: the cut
// scene's skip key fired 'skipped' once and gave the input back"); then
// the quick-save block saves as "demo_quick", whose file must be written
// anew with the checkpoint, and the quick-load block loads it ("demo_save:
// quick save demo_quick loaded").
//
// Just before the save the demo player throws one of its grenades lit
// ("demo_grenade_0", a 15 s fuse) from the middle of the hall towards its
// empty north-west corner, and the game is saved while it flies, beyond
// its blast's reach of the player. The load must bring it back flying,
// high up, its fuse's time left re-based to the load and its explosion due
// on the timer queue; it is compared by its class, name, parent and pose
// as the load restored it (it falls on, and its body's awake mark and
// network registration are taken anew), and once the objects have been
// compared it must explode, not before its deadline, out of the player's
// reach ("demo_save: the grenade in flight came back flying ..."). The
// grenade burning on in the running game may blow while the file is
// written; the load replaces the level and its blasts.
//
// Run from a working folder of its own, with a fresh user data folder, as
// scripts/run.sh does:  demo_save <folder of the demo packages>
// (exit status 0 when every object was equal). Only "!" lines of the log
// are shown; DEMO_SAVE_LOG=1 in the environment shows every line.
#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "ai/brain/base_brain_unit.h"
#include "ai/cover/ucover.h"
#include "ai/look/ai_look_manager.h"
#include "ai/scripts/ai_script_manager.h"
#include "ai/tasks/scripted_task.h"
#include "formats/ai_script_writer.h"
#include "animation/graph/graph_runner.h"
#include "animation/player/animated.h"
#include "animation/player/animated_control.h"
#include "animation/player/direct_player.h"
#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "core/log/log.h"
#include "core/math/constants.h"
#include "core/u_core.h"
#include "demo/demo_animations.h"
#include "demo/demo_frames.h"
#include "demo/demo_motion_records.h"
#include "demo/demo_person.h"
#include "demo/throwables/demo_blast.h"
#include "demo/throwables/demo_throws.h"
#include "game/items/battery/nightvision.h"
#include "game/items/device.h"
#include "game/items/device_actions.h"
#include "game/items/inventory.h"
#include "game/items/inventory_item_object.h"
#include "game/items/inventory_player.h"
#include "game/player/script/player_script.h"
#include "game/startup/startup.h"
#include "game/throwables/grenades/dynamite.h"
#include "game/throwables/missile_weapon.h"
#include "game/weapons/attachments/weapon_item.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/weapons/pneumatic/weapon_helsing.h"
#include "game/weapons/rifles/weapon_5_45.h"
#include "game/weapons/attachments/weapon_launcher.h"
#include "game/weapons/special/weapon_duplet.h"
#include "game/weapons/special/weapon_medved.h"
#include "game/weapons/special/weapon_revolver.h"
#include "game/weapons/special/weapon_ubludok.h"
#include "game/weapons/special/weapon_uboynicheg.h"
#include "game/weapons/weapon.h"
#include "game/world/drezina_hand.h"
#include "game/world/lamp.h"
#include "game/world/waterzone.h"
#include "game_data/pneumo_writer.h"
#include "game_data/weapon_data_writer.h"
#include "level/demo/demo_handcar.h"
#include "level/demo/demo_looks.h"
#include "level/demo/demo_session.h"
#include "level/demo/demo_swing_door.h"
#include "level/level_writer.h"
#include "vEdiroz/input/input.h"
#include "vs_blocks/motion/vs_attach_actions.h"
#include "models/door_writer.h"
#include "objects/base/cplayer.h"
#include "objects/base/parent_context.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "objects/vs/object_actions.h"
#include "objects/vs/vs_core.h"
#include "physics/shells/physics_shell.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/motion/vs_motion_actions.h"

namespace {

// A body the physics drives comes back near its pose, not at it: its
// owner's matrix is computed anew from the restored body, and the bone
// transforms saved for the body trail its last settling by a little. Its
// spawn record is taken with the pose set aside, and the pose compared
// within 1 mm.
constexpr float pose_tolerance = 1e-3f;

// The active images carry the archive's debug tags (each field's name and
// type before its value), so that a field can be told by its type and named.
constexpr u8 active_image_options = 0x31;
constexpr u8 u32_tag[4] = {'u', '3', '2', 0};
constexpr u32 passed_deadline = 0xFFFFFFFFu;

u32 word_at(const std::vector<u8>& image, size_t at)
{
    u32 word = 0;
    std::memcpy(&word, image.data() + at, sizeof word);
    return word;
}

// A deadline that has passed at the save is written as the time left all
// ones, and a load leaves such a deadline unset (0): so an object saved
// with one writes a u32 0 in its place once loaded. At `at`, where the two
// images first part, that is the case: a u32 field (its type tag just
// before) saved all ones and back as 0.
bool passed_deadline_at(const std::vector<u8>& saved, const std::vector<u8>& loaded, size_t at)
{
    if (at < sizeof u32_tag || at + sizeof(u32) > saved.size() || at + sizeof(u32) > loaded.size())
        return false;
    return std::memcmp(saved.data() + at - sizeof u32_tag, u32_tag, sizeof u32_tag) == 0 &&
           word_at(saved, at) == passed_deadline && word_at(loaded, at) == 0;
}

// Where two images first part at or after `from`.
size_t image_parting(const std::vector<u8>& saved, const std::vector<u8>& loaded, size_t from = 0)
{
    size_t at = from;
    while (at < saved.size() && at < loaded.size() && saved[at] == loaded[at])
        ++at;
    return at;
}

// The name tag of the u32 field whose value starts at `at` (its name and
// the type tag "u32" just before): the printable run that ends at the
// name's NUL. The byte before the name is the previous field's, so a name
// may come out with a stray printable byte in front; it is for a line.
std::string field_name_before(const std::vector<u8>& image, size_t at)
{
    const size_t end = at - sizeof u32_tag - 1;
    size_t first = end;
    while (first > 0 && end - first < 64 && image[first - 1] >= 0x20 && image[first - 1] < 0x7F)
        --first;
    return std::string(image.begin() + std::ptrdiff_t(first), image.begin() + std::ptrdiff_t(end));
}

// Where two active images first part, past every deadline that passed at
// the save and came back unset; `passed` gets the names of those. Both
// sizes when they are equal.
size_t active_parting(const std::vector<u8>& saved, const std::vector<u8>& loaded,
                      std::vector<std::string>* passed = nullptr)
{
    size_t at = 0;
    for (;;) {
        at = image_parting(saved, loaded, at);
        if (!passed_deadline_at(saved, loaded, at))
            return at;
        if (passed)
            passed->push_back(field_name_before(saved, at));
        at += sizeof(u32);
    }
}

bool same_active(const std::vector<u8>& saved, const std::vector<u8>& loaded)
{
    return saved.size() == loaded.size() && active_parting(saved, loaded) == saved.size();
}

struct object_state {
    u32 class_id = 0;
    std::string name;
    u16 parent = 0xFFFF;
    std::vector<u8> spawn;
    std::vector<u8> active;
    bool physics_pose = false;
    // Standing on its movement control (a walking body): the load builds
    // its capsule anew where the body stood, so its pose is compared
    // within the tolerance like a physics body's.
    bool walks = false;
    // Placed by its root mover (the root walker): its pose is compared too.
    bool root_moved = false;
    bool runs_graph = false;
    // Plays sequences through its mixins (the animated entity and object):
    // they run on after the load like a graph.
    bool plays_sequences = false;
    // Its motion player plays on (the swing door closing): the same.
    bool plays_motions = false;
    // An NPC whose scripted task has parts of its script left: it steps on
    // through them after the load, so it is compared as the load restored it.
    bool runs_script = false;
    // An NPC whose memory holds what it perceived, or whose look keeps
    // interests: the records' and interests' ages and the threat's timers
    // run on with every frame after the load, so it is compared as the
    // load restored it.
    bool remembers = false;
    // An over-pumped pneumatic weapon or a warm overheating rifle: its
    // pressure leaks, or its barrel cools, every frame, so it is compared
    // as the load restored it.
    bool leaks = false;
    // The looks logic while its water move's end waits on the timer queue:
    // the end fires after the load and changes its graph's state, so it is
    // compared as the load restored it.
    bool waits = false;
    // An item copied from the one a holder threw (the grenade kept in the
    // hand): the copy is locked to the player for a second after it is
    // made, and the lock, saved as its time left, runs out with the frames
    // after the load, so an item saved while locked is compared as the load
    // restored it.
    bool clone_locked = false;
    // A thrown object in flight: it falls on, or blows, after the load, so
    // it is compared as the load restored it, by what must come back: its
    // class, name, parent and the pose of its body. A water zone on its way
    // up counts the same: it rises on after the load.
    bool flies = false;
    // The dynamic ambient occlusion its record holds (the render word's
    // target bits), kept out of the spawn image: the light server recasts
    // it whenever the object is drawn, and the load's warm-up frames look
    // round the whole level, so an object the save never saw drawn is
    // recast in them. It is compared as the load restored it, for an object
    // whose save keeps it (`occlusion_saved`).
    u64 occlusion = 0;
    bool occlusion_saved = false;
    // The usable mark (object_flags' `useful`), kept out of the active
    // image: it caches what the level player may take, and the level's use
    // pass recomputes it from the player's state on its own schedule (every
    // entity once the engine time runs 20 s past the pass's threshold), so
    // what an object holds depends on how fast the frames ran. Each
    // snapshot refreshes every mark from the objects' state first, as a
    // pass reaching them would; it is compared as the load restored that
    // state, for an object saved with active data.
    bool useful = false;
    _matrix pose = m4f_identity;
    // The model-space transforms of a skeletal object's locators.
    std::vector<matrix_43T> locators;

    bool poses_match(const object_state& other) const
    {
        if (physics_pose != other.physics_pose || walks != other.walks || root_moved != other.root_moved)
            return false;
        if (!physics_pose && !walks && !root_moved)
            return true;
        return near(pose.i, other.pose.i) && near(pose.j, other.pose.j) && near(pose.k, other.pose.k) &&
               near(pose.c, other.pose.c);
    }
    bool locators_match(const object_state& other) const
    {
        if (locators.size() != other.locators.size())
            return false;
        for (size_t l = 0; l < locators.size(); ++l)
            for (u32 c = 0; c < 3; ++c)
                for (u32 r = 0; r < 4; ++r)
                    if (!(std::fabs(locators[l].m[c][r] - other.locators[l].m[c][r]) <= pose_tolerance))
                        return false;
        return true;
    }
    static bool near(const _vector& a, const _vector& b)
    {
        return std::fabs(a.x - b.x) <= pose_tolerance && std::fabs(a.y - b.y) <= pose_tolerance &&
               std::fabs(a.z - b.z) <= pose_tolerance && std::fabs(a.w - b.w) <= pose_tolerance;
    }
    // This state, taken at the save, against `loaded`, taken after the load
    // (not symmetric: a deadline passed at the save comes back unset, not
    // the other way).
    bool came_back_as(const object_state& loaded) const
    {
        if (flies && loaded.flies)
            return class_id == loaded.class_id && name == loaded.name && parent == loaded.parent &&
                   poses_match(loaded);
        return class_id == loaded.class_id && name == loaded.name && parent == loaded.parent &&
               spawn == loaded.spawn && same_active(active, loaded.active) && poses_match(loaded) &&
               locators_match(loaded);
    }
};

using level_snapshot = std::map<u16, object_state>;

template <class Write>
std::vector<u8> image(Write write, u8 options = 0x30)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, options);
        if (out)
            write(*out);
    }
    return std::vector<u8>(storage->begin(), storage->begin() + storage->size());
}

// The object's motion player, or null.
const direct_player* motion_player(uobject* object)
{
    uskeleton::skeleton* bones = object ? object->skeleton() : nullptr;
    return bones ? static_cast<direct_player*>(bones->is_animated()) : nullptr;
}

// Whether the object's sequence mixin plays a current sequence.
bool runs_script(uobject* object)
{
    base_npc* body = object->dcast_base_npc();
    base_brain_unit* brain = body ? body->base_brains() : nullptr;
    const scripted_task* task = brain ? brain->scripted_task() : nullptr;
    return task && task->script() && task->part_index() < task->script()->parts.size();
}

bool remembers(uobject* object)
{
    base_npc* body = object->dcast_base_npc();
    const base_brain_unit* brain = body ? body->base_brains() : nullptr;
    if (!brain)
        return false;
    for (u32 list = 0; list < ai_look_manager::list_count; ++list)
        if (!brain->look.list(ai_look_manager::list_id(list)).empty())
            return true;
    if (!brain->memory.complete())
        return false;
    const base_memory_manager& memory = brain->memory;
    return memory.visual()->count != 0 || memory.threat()->state != 0 || memory.enemy()->chosen.get();
}

bool plays_sequences(uobject* object)
{
    const animated_planned* mixin = object->dcast_animated_planned();
    return mixin && mixin->player() && mixin->current_sequence() != animated::no_sequence;
}

// The demo looks' water move and the pool it raises, or null.
vs::action* water_rise()
{
    const entities_core::object_ref looks = a_find_entity(vfx::demo_looks_id);
    vs::core* graph = looks.get() ? looks.get()->vs_vs() : nullptr;
    const s16 index = vfx::demo_water_rise_block();
    if (!graph || index < 0 || graph->blocks().size() <= u32(index))
        return nullptr;
    vs::block* found = graph->blocks()[u32(index)];
    return found ? found->dcast_action() : nullptr;
}

waterzone* demo_pool()
{
    uobject* pool = a_find_entity(vfx::demo_looks_pool_id).get();
    return pool ? pool->dcast_waterzone() : nullptr;
}

bool water_end_queued(vs::action& rise)
{
    u_vector<u32> due;
    engine.timing().queue().gettime(rise.end_callback(), due);
    return due.size() == 1;
}

level_snapshot snapshot()
{
    std::vector<entities_core::object_ref> objects;
    g_entities->e_walk(0, [&](uobject* object) {
        if (object)
            objects.emplace_back(object);
        return true;
    });
    for (const entities_core::object_ref& ref : objects)
        if (uobject* object = ref.get())
            object->update_use_flags();
    level_snapshot states;
    engine.serialization = 2;
    for (const entities_core::object_ref& ref : objects) {
        uobject* object = ref.get();
        // Objects of the frame without an id of their own (a step's dust,
        // an impact's smoke) are not saved, and several would share one key.
        if (!object || (object->is_dynamic() && object->id == uobject::no_id))
            continue;
        object_state& state = states[object->id];
        state.class_id = object->params ? object->params->info.class_id : 0;
        state.name = object->name().c_str();
        state.parent = object->parent.get() ? object->parent.get()->id : 0xFFFF;
        state.runs_graph = object->skeleton() && object->skeleton()->is_scripted();
        state.plays_sequences = plays_sequences(object);
        state.runs_script = runs_script(object);
        state.remembers = remembers(object);
        const direct_player* motions = motion_player(object);
        state.plays_motions = motions && !motions->at_rest();
        weapon_magazined* firearm = object->dcast_weapon_magazined();
        const weapon_pneumo* air = firearm ? firearm->dcast_weapon_pneumo() : nullptr;
        state.leaks = air && air->pressure > air->pneumo_record().pressure_normal;
        if (firearm && state.class_id == CLSID_WEAPON_UBLUDOK)
            state.leaks = static_cast<weapon_ubludok*>(firearm)->temperature > 0;
        const missile_weapon* missile = object->dcast_missile_weapon();
        state.waits = object->id == vfx::demo_looks_id && water_rise() && water_end_queued(*water_rise());
        inventory_item* item = object->dcast_inventory_item();
        const inventory_item_object* copy = item ? item->dcast_inventory_item_object() : nullptr;
        state.clone_locked = copy && copy->clone_locked(engine.timing().engine_time());
        const waterzone* water = object->dcast_waterzone();
        state.flies = (missile && missile->missile_state() == missile_weapon::ms_flying) || (water && water->moving());
        state.walks = object->slow_mov_control() != nullptr;
        if (object->slow_physics_shell() || state.walks) {
            state.physics_pose = !state.walks;
            state.pose = object->xform;
            object->xform = m4f_identity;
        }
        if (object->root_mover) {
            state.root_moved = true;
            state.pose = object->xform;
        }
        // Dynamic ambient occlusion is a cache the light server recasts from
        // the scene whenever the object is drawn: an object without running
        // state is left to its level record by the save and comes back with
        // the level's value until it is next seen; an item a player carries
        // is drawn through its holder, which recasts its value as it draws
        // the holder. Its value is set aside as the pose is.
        uobject* holder = object->parent.get();
        const bool carried = holder && holder->dcast_cplayer();
        state.occlusion_saved = object->has_active_state() && !carried;
        const u64 occlusion = object->render_word0.load() & renderable::dao_target_bits;
        state.occlusion = occlusion;
        object->change_word0([](u64 word) { return word & ~renderable::dao_target_bits; });
        state.spawn = image([&](u_archive& out) { g_entities->e_save(*object, out); });
        object->change_word0([occlusion](u64 word) { return (word & ~renderable::dao_target_bits) | occlusion; });
        if (state.physics_pose || state.walks)
            object->xform = state.pose;
        // A player smooths the frame time into its saved state at every
        // frame's look step: that value is set aside as the pose is.
        cplayer* player = object->dcast_cplayer();
        const float smoothed = player ? player->delta_time_smooth : 0;
        if (player)
            player->delta_time_smooth = 0;
        // A body stamps the engine frames in which it is drawn, and the
        // frames run on after the load: the stamps are set aside too.
        base_npc* body = object->dcast_base_npc();
        const u32 seen[2] = {body ? body->cur_vis_frame : 0, body ? body->prev_vis_frame : 0};
        if (body)
            body->cur_vis_frame = body->prev_vis_frame = 0xFFFFFFFF;
        state.useful = (object->object_flags.load() & object_flag::useful) != 0;
        object->set_object_flag(object_flag::useful, false);
        if (object->has_active_state())
            state.active = image([&](u_archive& out) { object->save_active(out); }, active_image_options);
        object->set_object_flag(object_flag::useful, state.useful);
        if (player)
            player->delta_time_smooth = smoothed;
        if (body) {
            body->cur_vis_frame = seen[0];
            body->prev_vis_frame = seen[1];
        }
        if (cskeleton* bones = object->skeleton() ? object->skeleton()->is_cskeleton() : nullptr)
            for (u32 l = 0; l < bones->locator_count(); ++l)
                state.locators.push_back(bones->attp_transform(u16(bones->bone_count() + l), 1));
    }
    engine.serialization = 0;
    return states;
}

// No object's motion player has a motion whose time runs or that fades,
// but for objects that play sequences: a looped one never rests, and they
// are compared as the load restored them.
bool motions_at_rest()
{
    bool rest = true;
    g_entities->e_walk(0, [&](uobject* object) {
        const direct_player* player = motion_player(object);
        rest = !player || player->at_rest() || plays_sequences(object);
        return rest;
    });
    return rest;
}

bool bodies_at_rest()
{
    bool resting = true;
    g_entities->e_walk(0, [&](uobject* object) {
        const cphysics_shell* shell = object ? object->slow_physics_shell() : nullptr;
        resting = !shell || shell->awake_count == 0;
        return resting;
    });
    return resting;
}

bool level_running(int frames)
{
    return g_level && engine.state() == cengine::state_running && g_level->frames > u32(frames);
}

const str_shared& hold_reason()
{
    static const str_shared reason("demo_save");
    return reason;
}

// The view is the level player's eyes. An object more than 11 m from the
// view and at rest is stepped by the slow schedule, which a held game does
// not advance, so its graph would stay behind the held time. The player
// is put with its eyes over the middle of the demo level, where every graph
// object is near the view, as soon as the level runs; its feet stay at the
// height they stand (its eyes stand over them).
void view_from_the_middle()
{
    uobject* player = g_level->player();
    if (!player || g_level->viewed_entity() != player)
        return;
    const _vector eye = player->eye_position();
    _matrix place = player->xform;
    place.c = {place.c.x - eye.x, place.c.y, place.c.z - eye.z, 1};
    player->force_transform(place, 0);
}

// The objects whose graph is not at the game time, for the line that says
// why the game could not be held.
// The looks' water move starts again: the game is saved while the pool
// rises, its end waiting on the timer queue.
bool start_the_water_rise(float& height)
{
    vs::action* rise = water_rise();
    waterzone* pool = demo_pool();
    if (!rise || !pool) {
        std::printf("demo_save: the level has no looks' water move or no 'demo_looks_pool'\n");
        return false;
    }
    height = pool->xform.c.y;
    rise->activate();
    if (!vfx::demo_frames_until([&] { return pool->moving() && water_end_queued(*rise); }, 200)) {
        std::printf("demo_save: the looks' pool did not start rising\n");
        return false;
    }
    return true;
}

// Right after the load: the pool moves again and its move's end waits on
// the timer queue the save restored.
bool water_rising_at_the_load()
{
    vs::action* rise = water_rise();
    waterzone* pool = demo_pool();
    return rise && pool && pool->moving() && water_end_queued(*rise);
}

// Later the pool has risen its half metre and the end fired "finish".
bool water_rose_after_the_load(float height, bool rising_at_load)
{
    vs::action* rise = water_rise();
    waterzone* pool = demo_pool();
    const bool ended = rise && pool && vfx::demo_frames_until([&] { return rise->finish_sig && !pool->moving(); }, 2000);
    const float risen = pool ? pool->xform.c.y - height : 0;
    const bool rose = rising_at_load && ended && std::fabs(risen - vfx::demo_water_rise) < 0.01f;
    std::printf("demo_save: the looks' pool %s: %.2f m up, its end %s at the load, finish %s\n",
                rose ? "rose on after the load" : "did not rise on", double(risen),
                rising_at_load ? "queued" : "not queued", ended ? "fired" : "did not fire");
    return rose;
}

void print_graphs_behind()
{
    const u32 now = engine.timing().engine_time();
    g_entities->e_walk(0, [&](uobject* object) {
        uskeleton::skeleton* bones = object ? object->skeleton() : nullptr;
        const graph_runner* runner = bones ? static_cast<graph_runner*>(bones->is_scripted()) : nullptr;
        if (runner && runner->time() != now)
            std::printf("demo_save: the graph of '%s' is at %u, the game at %u\n", object->name().c_str(),
                        runner->time(), now);
        return true;
    });
}

// Every object that runs a graph has stepped it to the game time.
bool graphs_at_game_time()
{
    const u32 now = engine.timing().engine_time();
    bool current = true;
    g_entities->e_walk(0, [&](uobject* object) {
        uskeleton::skeleton* bones = object ? object->skeleton() : nullptr;
        const graph_runner* runner = bones ? static_cast<graph_runner*>(bones->is_scripted()) : nullptr;
        current = !runner || runner->time() == now;
        return current;
    });
    return current;
}

// Holds the game still (no game time) until released; false when the pause
// never took effect. A paused frame still takes a pending "engine_step" (the
// platform state asks for one at start-up, and the hold's first frame takes
// it): the save would be built at the start of that frame, with a graph a
// step behind the moved clock (saved so, as its age), and the frame would
// then bring the graph up to the clock, so the state taken after the save
// would not be the saved one. The hold lasts until no step is pending and
// every graph has taken the held time.
bool hold_the_game()
{
    engine.push_pause(hold_reason());
    return vfx::demo_frames_until(
        [] { return engine.timing().paused() && g_engine_step == 0 && graphs_at_game_time(); }, 2000);
}

void release_the_game()
{
    engine.pop_pause(hold_reason());
}

// The save file as the file system shows it: whether it is there, its
// modification time and its inode.
struct file_mark {
    bool exists = false;
    timespec written{};
    ino_t inode = 0;
};

std::string user_path(const std::string& file)
{
    return std::string(core.user_data_folder()) + file;
}

file_mark mark_of(const std::string& file)
{
    file_mark mark;
    struct stat info {};
    if (stat(user_path(file).c_str(), &info) != 0)
        return mark;
    mark.exists = true;
    mark.written = info.st_mtim;
    mark.inode = info.st_ino;
    return mark;
}

bool not_before(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec >= b.tv_nsec;
}

// A file written since `requested`, and not the one that was there before
// (a save replaces its file by renaming a new one over it).
bool written_since(const std::string& file, const file_mark& before, const timespec& requested)
{
    const file_mark now = mark_of(file);
    if (!now.exists || !not_before(now.written, requested))
        return false;
    return !before.exists || now.inode != before.inode || !not_before(before.written, now.written);
}

std::vector<u8> file_bytes(const std::string& file)
{
    std::vector<u8> bytes;
    FILE* in = std::fopen(user_path(file).c_str(), "rb");
    if (!in)
        return bytes;
    u8 block[4096];
    for (size_t got; (got = std::fread(block, 1, sizeof block, in)) > 0;)
        bytes.insert(bytes.end(), block, block + got);
    std::fclose(in);
    return bytes;
}

// The written file is the game's checkpoint: its header names the running
// level as a full save, and its bytes are the checkpoint's record followed
// by their CRC-32. Prints what does not hold.
bool file_holds_checkpoint(const std::string& file)
{
    str_shared level;
    s32 player_data = 0;
    if (!g_game->touch_save(str_shared(file.c_str()), level, player_data, false) || player_data != 0 ||
        !(level == g_level->name())) {
        std::printf("demo_save: '%s' has no save header of level '%s'\n", file.c_str(), g_level->name().c_str());
        return false;
    }
    vfs::istorage expected;
    if (!g_game->save_long_save(expected)) {
        std::printf("demo_save: the game holds no checkpoint to compare '%s' with\n", file.c_str());
        return false;
    }
    const std::vector<u8> bytes = file_bytes(file);
    const size_t size = size_t(expected.size());
    if (bytes.size() != size + sizeof(u32) || std::memcmp(bytes.data(), expected.begin(), size) != 0) {
        std::printf("demo_save: '%s' (%zu bytes) is not the checkpoint (%zu bytes and a CRC-32)\n", file.c_str(),
                    bytes.size(), size);
        return false;
    }
    return true;
}

// Where two images part, with the bytes around it, for the line that says
// an object differs (`at` where they part).
void print_difference(const char* what, const std::vector<u8>& saved, const std::vector<u8>& loaded, size_t at)
{
    if (at == saved.size() && at == loaded.size())
        return;
    std::printf("demo_save:   %s of %zu and %zu bytes parts at byte %zu:", what, saved.size(), loaded.size(), at);
    for (const auto* image : {&saved, &loaded}) {
        std::printf(" %s", image == &saved ? "saved" : "loaded");
        for (size_t b = at; b < image->size() && b < at + 16; ++b)
            std::printf(" %02x", (*image)[b]);
    }
    std::printf("\n");
}

// An ambient occlusion in the percent the save keeps of it.
unsigned occlusion_percent(u64 target_bits)
{
    return unsigned(std::floor(double(target_bits >> renderable::dao_target_shift) * 100.0 / 65535.0 + 0.5));
}

// The objects whose saved ambient occlusion the load did not restore (the
// `restored` snapshot is taken as the load ends, before a frame draws).
int compare_occlusion(const level_snapshot& saved, const level_snapshot& restored)
{
    int differences = 0;
    for (const auto& [id, state] : saved) {
        const auto found = restored.find(id);
        if (!state.occlusion_saved || found == restored.end())
            continue;
        const unsigned kept = occlusion_percent(state.occlusion), back = occlusion_percent(found->second.occlusion);
        if (kept == back)
            continue;
        std::printf("demo_save: object %u '%s' came back with ambient occlusion %u %% (saved %u %%)\n", id,
                    state.name.c_str(), back, kept);
        ++differences;
    }
    return differences;
}

// The objects whose saved usable mark the restored state does not give (the
// `restored` snapshot, taken right at the load).
int compare_usable_marks(const level_snapshot& saved, const level_snapshot& restored)
{
    int differences = 0;
    for (const auto& [id, state] : saved) {
        const auto found = restored.find(id);
        if (state.active.empty() || found == restored.end() || found->second.useful == state.useful)
            continue;
        std::printf("demo_save: object %u '%s' came back %s (saved %s)\n", id, state.name.c_str(),
                    found->second.useful ? "usable" : "not usable", state.useful ? "usable" : "not usable");
        ++differences;
    }
    return differences;
}

// Names the fields taken for deadlines that had passed at the save and
// came back unset (equal for the comparison, worth a line: which ones it
// meets depends on where the frames stood at the save, and a u32 "none"
// that a loader lost as 0 would look the same).
void print_passed_deadlines(const level_snapshot& saved, const level_snapshot& loaded)
{
    for (const auto& [id, state] : saved) {
        const auto found = loaded.find(id);
        std::vector<std::string> passed;
        if (found != loaded.end())
            (void)active_parting(state.active, found->second.active, &passed);
        for (const std::string& field : passed)
            std::printf("demo_save: object %u '%s': the deadline '%s' had passed at the save, back unset\n", id,
                        state.name.c_str(), field.c_str());
    }
}

int compare(const level_snapshot& saved, const level_snapshot& loaded)
{
    print_passed_deadlines(saved, loaded);
    int differences = 0;
    for (const auto& [id, state] : saved) {
        const auto found = loaded.find(id);
        if (found == loaded.end()) {
            std::printf("demo_save: object %u '%s' is missing after the load\n", id, state.name.c_str());
            ++differences;
        } else if (!state.came_back_as(found->second)) {
            std::printf("demo_save: object %u '%s' differs after the load (%s)\n", id, state.name.c_str(),
                        found->second.spawn != state.spawn     ? "spawn record"
                        : !found->second.poses_match(state)    ? "pose of its body"
                        : !found->second.locators_match(state) ? "transforms of its locators"
                                                                : "class, name, parent or active data");
            print_difference("spawn record", state.spawn, found->second.spawn,
                             image_parting(state.spawn, found->second.spawn));
            print_difference("active data", state.active, found->second.active,
                             active_parting(state.active, found->second.active));
            ++differences;
        }
    }
    for (const auto& [id, state] : loaded) {
        if (!saved.count(id)) {
            std::printf("demo_save: object %u '%s' appeared with the load\n", id, state.name.c_str());
            ++differences;
        }
    }
    return differences;
}

// The environment's blend as the save and the load see it: its presets,
// how far it is and the time it has left.
struct environment_snapshot {
    std::string from, to;
    float weight = 0;
    s32 left = 0;
};

environment_snapshot environment_now()
{
    environment_snapshot taken;
    if (!g_environment)
        return taken;
    const ienvironment::blend_state blend = g_environment->blend_status();
    taken.from = blend.from.c_str();
    taken.to = blend.to.c_str();
    taken.weight = blend.weight;
    taken.left = s32(blend.end - engine.timing().engine_time());
    return taken;
}

// The lock of the hall's cover 2 as the save and the load see it: its
// owner's entity id, its lock count and the time left of its deadline.
struct cover_lock_snapshot {
    u16 owner = 0xFFFF;
    u8 count = 0;
    s32 left = 0;
};

cover_lock_snapshot cover_lock_now()
{
    cover_lock_snapshot taken;
    const gtl::weak_ptr<ucover::cover> found = ucover_manager->find(2);
    const ucover::cover* held = found.get();
    if (!held)
        return taken;
    const uobject* owner = held->owner.get();
    taken.owner = owner ? owner->id : u16(0xFFFF);
    taken.count = held->lock_count;
    taken.left = s32(held->next_lock - engine.timing().engine_time());
    return taken;
}

// The demo's simple NPC holds cover 2 twice, with a deadline 20 s on.
bool lock_cover_2()
{
    ucover::cover* cover = ucover_manager->find(2).get();
    const gtl::weak_ptr<uobject> body = g_entities ? g_entities->e_find(vfx::demo_simple_id) : gtl::weak_ptr<uobject>();
    if (!cover || !body.get() || !cover->try_lock(body) || !cover->try_lock(body)) {
        std::printf("demo_save: cover 2 of the hall cannot be locked for the simple NPC\n");
        return false;
    }
    cover->next_lock = engine.timing().engine_time() + 20000;
    return true;
}

// Owner, count and the time left come back (the time within a few frames).
bool cover_lock_came_back(const cover_lock_snapshot& saved, const cover_lock_snapshot& loaded)
{
    const bool same = saved.owner == loaded.owner && saved.count == loaded.count && saved.owner != 0xFFFF &&
                      std::abs(saved.left - loaded.left) < 600;
    std::printf("demo_save: the cover lock %s: cover 2 held %u times by object %u with %d ms left (saved %u times by "
                "object %u with %d ms left)\n",
                same ? "came back" : "did not come back", loaded.count, loaded.owner, loaded.left, saved.count,
                saved.owner, saved.left);
    return same;
}

base_npc* simple_npc()
{
    const gtl::weak_ptr<uobject> found = g_entities ? g_entities->e_find(vfx::demo_simple_id) : gtl::weak_ptr<uobject>();
    return found.get() ? found.get()->dcast_base_npc() : nullptr;
}

// The simple NPC's scripted task, or null.
scripted_task* simple_npc_task()
{
    base_npc* body = simple_npc();
    base_brain_unit* brain = body ? body->base_brains() : nullptr;
    return brain ? brain->scripted_task() : nullptr;
}

// The demo's simple NPC runs the built-in idle script when the save is
// taken: the save refers to it by its id.
bool start_the_idle_script()
{
    scripted_task* task = simple_npc_task();
    const ai_script* idle = ai_script_manager::instance().scr_by_id(ai::scr_idle_stand);
    if (!task || !idle) {
        std::printf("demo_save: the simple NPC cannot run scr_idle_stand\n");
        return false;
    }
    task->cur_scr(idle);
    return task->script() == idle;
}

// The task's playback position as it saves it, against the writer's
// bytes of the saved script's id and part index.
bool npc_script_came_back(u32 saved_id, u32 saved_part)
{
    scripted_task* task = simple_npc_task();
    const ai_script* script = task ? task->script() : nullptr;
    const u32 id = ai_script_manager::instance().id_by_scr(script);
    const vfx::bytes loaded = vfx::archive_bytes(0, [&](u_archive& out) {
        if (task)
            ai_script_player{script, task->part_index()}.save_active(out, simple_npc());
    });
    const vfx::bytes expected = vfx::archive_bytes(
        0, [&](u_archive& out) { vfx::write_ai_script_position(out, {true, 1, saved_id}, saved_part); });
    const bool same = loaded == expected;
    const char* name = id < ai::script_count ? ai::script_tokens[id].name : "no built-in script";
    if (same)
        std::printf("demo_save: the NPC's script came back (%s) at part %u\n", name, task->part_index());
    else
        std::printf("demo_save: the NPC's script did not come back: %s at part %u (saved %s at part %u)\n", name,
                    task ? task->part_index() : 0u, ai::script_tokens[saved_id].name, saved_part);
    return same;
}

// The blend to the night, under way when the save is taken.
bool start_the_night()
{
    console()->execute("environment night\\demo_night,60");
    return vfx::demo_frames_until([] {
        const environment_snapshot now = environment_now();
        return now.to == "night\\demo_night" && now.weight > 0;
    }, 200);
}

// Both presets, the factor and the time left come back (the time within a
// few frames: the load's own frames run on).
bool environment_came_back(const environment_snapshot& saved, const environment_snapshot& loaded)
{
    const bool same = saved.from == loaded.from && saved.to == loaded.to &&
                      std::fabs(saved.weight - loaded.weight) < 0.01f && std::abs(saved.left - loaded.left) < 600;
    std::printf("demo_save: the environment %s: '%s' to '%s' at %.3f with %d ms left (saved '%s' to '%s' at %.3f "
                "with %d ms left)\n",
                same ? "came back blending" : "did not come back", loaded.from.c_str(), loaded.to.c_str(),
                double(loaded.weight), loaded.left, saved.from.c_str(), saved.to.c_str(), double(saved.weight),
                saved.left);
    return same;
}

// The root walker's walk_root carried it forward by the root bone's key:
// about 1.4 m (the last frame of the cycle is held), straight on; it rose
// by the pelvis's height, which the key carries too.
bool root_walker_walked(const level_snapshot& states)
{
    const auto walker = states.find(vfx::demo_root_walker_id);
    if (walker == states.end() || !walker->second.root_moved) {
        std::printf("demo_save: the root walker has no root mover\n");
        std::fflush(stdout);
        return false;
    }
    const _vector& at = walker->second.pose.c;
    const float* spawned = vfx::demo_root_walker_position;
    const float forward = at.z - spawned[2];
    const bool walked = forward > 1.2f && forward < 1.5f && std::fabs(at.x - spawned[0]) < 0.01f;
    std::printf("demo_save: the root walker stands %.3f m on from where it spawned (at %.3f, %.3f, %.3f)\n",
                double(forward), double(at.x), double(at.y), double(at.z));
    std::fflush(stdout);
    return walked;
}

// The scheduler registration of the demo logic's graph has registered
// and finished.
bool registration_kept(const char* when)
{
    const entities_core::object_ref logic = a_find_entity(vfx::demo_logic_id);
    const vs::core* graph = logic.get() ? logic.get()->vs_vs() : nullptr;
    if (graph)
        for (vs::block* each : graph->blocks())
            if (const vs::iaction_scheduler_register* reg = each ? each->dcast_iaction_scheduler_register() : nullptr) {
                const vs::action* action = each->dcast_action();
                if (reg->reg() && action && action->finish_sig)
                    return true;
                std::printf("demo_save: %s, the scheduler registration is %s and %s\n", when,
                            reg->reg() ? "on" : "off", action && action->finish_sig ? "finished" : "not finished");
                return false;
            }
    std::printf("demo_save: %s, the demo logic has no scheduler registration\n", when);
    return false;
}

// The animated entity's plan has moved on to its second step (the plan
// saved mid-way walks on after the load).
bool plan_walked_on()
{
    const animated_planned* entity = vfx::demo_anim_entity_plan();
    return entity && entity->plan_index() == 1 && entity->current_sequence() == entity->plan()[1].sequence;
}

// The swing door's motion control, or null.
vs::action_motion_control* door_control()
{
    const entities_core::object_ref door = a_find_entity(vfx::demo_swing_door_id);
    vs::core* graph = door.get() ? door.get()->vs_vs() : nullptr;
    if (!graph || graph->blocks().size() <= u32(vfx::demo_door_motion_block))
        return nullptr;
    return static_cast<vs::action_motion_control*>(graph->blocks()[u32(vfx::demo_door_motion_block)]);
}

// The blend the control plays on the door's partition, or null.
const uskeleton::blend* door_motion()
{
    const entities_core::object_ref door = a_find_entity(vfx::demo_swing_door_id);
    uskeleton::skeleton* control = door.get() ? door.get()->skeleton() : nullptr;
    animated_control* player = control ? control->is_animated() : nullptr;
    const uskeleton::skeleton_value* bones = control && control->model ? control->model->skeleton.get() : nullptr;
    return player && bones ? player->find_motion(1, bones->partition_id(str_shared(vfx::demo_door_partition)))
                           : nullptr;
}

// The door closes on its way, with the control's end callback pending.
bool door_closing()
{
    const uskeleton::blend* motion = door_motion();
    const vs::action_motion_control* control = door_control();
    return motion && control && (motion->flags & uskeleton::blend::flag_backward) && motion->time < motion->length &&
           motion->callback == control->end_bwd();
}

// The opened door told "bwd", until it has closed a fifth of the way.
bool start_closing_the_door()
{
    vs::action_motion_control* control = door_control();
    if (!control || !door_motion()) {
        std::printf("demo_save: the swing door has not opened\n");
        return false;
    }
    control->def_bwd();
    if (!vfx::demo_frames_until([] { return door_closing() && door_motion()->time >= 0.2f * door_motion()->length; },
                                5000)) {
        std::printf("demo_save: the swing door did not start closing\n");
        return false;
    }
    return true;
}

// The loaded graphs' static, cover and dynamic motion records, each saved
// and loaded back (demo_motion_records.h).
bool motion_records_load_back()
{
    const vfx::motion_record_check check = vfx::check_demo_motion_records();
    std::printf("demo_save: %u static, cover and dynamic motion records of %u loaded graphs saved and loaded back, "
                "%u differ\n",
                check.records, check.objects, check.differences);
    return check.objects != 0 && check.differences == 0;
}

// The level's rifle "demo_ak74" is saved with 25 cartridges loaded and a
// burst length of 3; it must come back with them, its chamber full and its
// scope cloned again from the level's template.
struct rifle_state {
    u32 loaded = 0, chamber = 0, burst = 0;
    u64 attaches = 0;
};

weapon_magazined* demo_rifle()
{
    uobject* found = g_entities ? g_entities->e_find(str_shared("demo_ak74")).get() : nullptr;
    return found ? found->dcast_weapon_magazined() : nullptr;
}

bool load_the_rifle(rifle_state& kept)
{
    weapon_magazined* gun = demo_rifle();
    if (!gun) {
        std::printf("demo_save: the level has no rifle 'demo_ak74'\n");
        return false;
    }
    gun->ammo_loaded(25);
    gun->queue_length = 3;
    kept = {gun->ammo_loaded(), gun->barrel, gun->queue_length, gun->attach_flags()};
    return true;
}

bool rifle_came_back(const rifle_state& kept)
{
    weapon_magazined* gun = nullptr;
    vfx::demo_frames_until(
        [&] {
            gun = demo_rifle();
            return gun && gun->installed_count() > 0 && gun->items_are_processed();
        },
        2000);
    if (!gun) {
        std::printf("demo_save: the rifle did not come back\n");
        return false;
    }
    std::printf("demo_save: the rifle came back with %u loaded (chamber %u), a burst of %u and %u attachment(s)\n",
                gun->ammo_loaded(), gun->barrel, gun->queue_length, gun->installed_count());
    if (gun->attach_flags() != kept.attaches)
        std::printf("demo_save: the rifle came back with attachment flags 0x%llX (saved 0x%llX)\n",
                    static_cast<unsigned long long>(gun->attach_flags()),
                    static_cast<unsigned long long>(kept.attaches));
    return gun->ammo_loaded() == kept.loaded && gun->barrel == kept.chamber && gun->queue_length == kept.burst &&
           gun->attach_flags() == kept.attaches && gun->installed_count() == 1;
}

// The level's "demo_golden_ak74" is placed with golden cartridges
// ("golden_loot"); saved with the normal kind and a grenade exchange
// pending, it must come back with them: the saved "_golden_ammo" and
// "_is_noob_special_reload" win over its level data.
weapon_5_45* demo_golden_rifle()
{
    uobject* found = g_entities ? g_entities->e_find(str_shared("demo_golden_ak74")).get() : nullptr;
    return found ? found->dcast_weapon_5_45() : nullptr;
}

bool set_the_golden_rifle()
{
    weapon_5_45* rifle = demo_golden_rifle();
    if (!rifle || rifle->golden_ammo != weapon_5_45::ga_golden) {
        std::printf("demo_save: the level has no golden-loot rifle 'demo_golden_ak74' loaded with golden cartridges\n");
        return false;
    }
    rifle->golden_ammo = weapon_5_45::ga_normal;
    rifle->is_noob_special_reload = true;
    return true;
}

bool golden_rifle_came_back()
{
    weapon_5_45* rifle = demo_golden_rifle();
    if (!rifle) {
        std::printf("demo_save: the golden-loot rifle did not come back\n");
        return false;
    }
    std::printf("demo_save: the golden-loot rifle came back with _golden_ammo %u (saved 0, its level data 3) and "
                "_is_noob_special_reload %d\n",
                unsigned(rifle->golden_ammo), int(rifle->is_noob_special_reload));
    return rifle->golden_ammo == weapon_5_45::ga_normal && rifle->is_noob_special_reload;
}

// The demo player takes the firearm lying ahead of its start into its
// hands before the save; after the load the same firearm must be in its
// hands again, without a weapon key.
constexpr const char* hands_firearm = "demo_pickup_ahead";

cplayer* demo_player()
{
    uobject* object = g_level ? g_level->player() : nullptr;
    return object ? object->dcast_cplayer() : nullptr;
}

uobject* demo_object(const char* name)
{
    return g_entities ? g_entities->e_find(str_shared(name)).get() : nullptr;
}

weapon* firearm_named(const char* name)
{
    uobject* found = demo_object(name);
    return found ? found->dcast_weapon() : nullptr;
}

// The player's inventory lives while the player is in control: the player
// takes control for `step`, and gives it back after.
template <class Step>
bool in_control(Step step)
{
    cplayer* player = demo_player();
    if (!player)
        return false;
    uobject* controlled = g_level->controlled_entity();
    g_level->control_entity(player);
    const bool done = step(*player);
    g_level->control_entity(controlled);
    return done;
}

bool take_a_firearm_into_the_hands()
{
    return in_control([](cplayer& player) {
        inventory* items = player.player_inventory();
        weapon* gun = firearm_named(hands_firearm);
        if (!items || !gun) {
            std::printf("demo_save: the demo player cannot take '%s' (%s)\n", hands_firearm,
                        items ? "no such firearm" : "no inventory");
            return false;
        }
        items->take_task(gun);
        // The hands put the weapon held away and show the new one, a step
        // at each motion's end: the game runs meanwhile (before anything
        // the save catches on its way is started).
        const auto* hands = static_cast<const inventory_player*>(items);
        (void)vfx::demo_frames_until([&] { return player.active_weapon(0) == gun && hands->global_idle(0, 1); }, 2000);
        if (player.active_weapon(0) != gun) {
            std::printf("demo_save: '%s' did not go into the demo player's hands\n", hands_firearm);
            return false;
        }
        return true;
    });
}

// The demo player puts on its gas mask and its night vision (worn, switched
// off) as the wear requests of a script ask (the inventory's wish: the
// hands put the firearm away for each device and take it out again). The
// save keeps them worn: the wish prints the same before and after.
bool wear_the_devices()
{
    return in_control([](cplayer& player) {
        auto* items = static_cast<inventory_player*>(player.player_inventory());
        device* mask = items ? device_actions::device_of(*items, device_actions::gasmask) : nullptr;
        device* vision = items ? device_actions::device_of(*items, device_actions::nightvision) : nullptr;
        const weapon* gun = firearm_named(hands_firearm);
        if (!mask || !vision) {
            std::printf("demo_save: the demo player carries no %s\n", !mask ? "gas mask" : "night vision");
            return false;
        }
        using phase = inventory_player::phase;
        items->target_state().gasmask = phase::done;
        const auto worn = [&] {
            const inventory_player::inventory_state& now = items->state();
            return now.gasmask == phase::done && now.nightvision == phase::worn_off && items->global_idle(0, 1) &&
                   player.active_weapon(0) == gun;
        };
        (void)vfx::demo_frames_until(
            [&] {
                if (items->state().gasmask == phase::done && items->target_state().nightvision == phase::none &&
                    items->global_idle(0, 1))
                    (void)items->activate_nightvision();
                return worn();
            },
            3000);
        const inventory_player::inventory_state& now = items->state();
        const nightvision* lamp = static_cast<inventory_item*>(vision)->dcast_nightvision();
        const bool lit = lamp && lamp->switched();
        std::printf("demo_save: the demo player wears its gas mask (%d, %s) and night vision (%d, %s, %s), '%s' %s\n",
                    now.gasmask, mask->activated_state() ? "on" : "not on", now.nightvision,
                    vision->activated_state() ? "on" : "not on",
                    lit ? "lit" : "dark",
                    hands_firearm, player.active_weapon(0) == gun ? "back in the hands" : "not in the hands");
        return worn();
    });
}

// The player inventory's wish as its save keeps it: the target's hand item
// and its phase, the worn devices' phases and the fast slot, printed as
// "demo_save: inventory target <item> <action> gasmask <g> nightvision <n>
// fast <f>" (item 65535 and phases 255 for none). `set_fast` gives the
// player the knife's fast slot first.
bool print_inventory_target(bool set_fast)
{
    return in_control([set_fast](cplayer& player) {
        auto* items = static_cast<inventory_player*>(player.player_inventory());
        if (!items)
            return false;
        if (set_fast)
            items->fast_slot(eslot::knife);
        const inventory_player::inventory_state& t = items->target_state();
        std::printf("demo_save: inventory target %d %d gasmask %d nightvision %d fast %u\n", t.item, t.action,
                    t.gasmask, t.nightvision, items->fast_slot());
        return true;
    });
}

// After the load the devices worn at the save are on the demo player again
// (put back without their motions) and its inventory's current state says
// so.
bool devices_worn_after_the_load()
{
    return in_control([](cplayer& player) {
        auto* items = static_cast<inventory_player*>(player.player_inventory());
        device* mask = items ? device_actions::device_of(*items, device_actions::gasmask) : nullptr;
        device* vision = items ? device_actions::device_of(*items, device_actions::nightvision) : nullptr;
        if (!mask || !vision)
            return false;
        using phase = inventory_player::phase;
        const auto worn = [&] {
            return mask->activated_state() && vision->activated_state() && items->state().gasmask == phase::done &&
                   items->state().nightvision == phase::worn_off;
        };
        (void)vfx::demo_frames_until(worn, 600);
        std::printf("demo_save: after the load the gas mask is %s and the night vision %s (phases %d and %d)\n",
                    mask->activated_state() ? "on" : "off", vision->activated_state() ? "worn" : "not worn",
                    items->state().gasmask, items->state().nightvision);
        return worn();
    });
}

// The demo player takes both devices off again before the steps that
// follow (the torch, a death, the next level): the hands' wish takes them
// off (phase 5), the mask first, each with its motions.
bool take_off_the_devices()
{
    return in_control([](cplayer& player) {
        auto* items = static_cast<inventory_player*>(player.player_inventory());
        if (!items)
            return false;
        using phase = inventory_player::phase;
        items->target_state().gasmask = phase::ending;
        items->target_state().nightvision = phase::ending;
        const bool off = vfx::demo_frames_until(
            [&] {
                return items->state().gasmask == phase::none && items->state().nightvision == phase::none &&
                       items->global_idle(0, 1);
            },
            3000);
        std::printf("demo_save: the demo player took its gas mask and night vision off%s\n", off ? "" : " in vain");
        return off;
    });
}

bool firearm_back_in_the_hands()
{
    weapon* held = nullptr;
    (void)in_control([&](cplayer& player) {
        vfx::demo_frames_until(
            [&] {
                held = player.active_weapon(0);
                return held != nullptr;
            },
            200);
        return true;
    });
    const weapon* gun = firearm_named(hands_firearm);
    if (held)
        std::printf("demo_save: after the load the demo player holds '%s'\n", held->name().c_str());
    else
        std::printf("demo_save: after the load the demo player holds nothing in its hands\n");
    const bool back = gun && held == gun;
    if (back)
        std::printf("demo_save: the firearm in the hands came back into them\n");
    return back;
}

// The pneumatic weapons: the air rifle lies over-pumped ("_pressure"), the
// crossbow holds a shot whose arrow has not left ("_fired_arrow") and the
// arrows lie at rest ("_missile_state" 0); each must come back so.
struct pneumatic_state {
    float pressure = 0;
    bool fired_arrow = false;
    int missile_state = -1;
};

bool read_pneumatics(pneumatic_state& out)
{
    uobject* rifle = demo_object("demo_tihar");
    uobject* crossbow = demo_object("demo_helsing");
    uobject* arrows = demo_object("demo_arrows");
    weapon_magazined* rifle_gun = rifle ? rifle->dcast_weapon_magazined() : nullptr;
    weapon_pneumo* air = rifle_gun ? rifle_gun->dcast_weapon_pneumo() : nullptr;
    weapon_magazined* crossbow_gun = crossbow ? crossbow->dcast_weapon_magazined() : nullptr;
    weapon_pneumo* bow = crossbow_gun ? crossbow_gun->dcast_weapon_pneumo() : nullptr;
    missile_weapon* missile = arrows ? arrows->dcast_missile_weapon() : nullptr;
    if (!air || !bow || !missile || !crossbow->params || crossbow->params->info.class_id != CLSID_WEAPON_HELSING) {
        std::printf("demo_save: the level lacks 'demo_tihar', 'demo_helsing' or 'demo_arrows'\n");
        return false;
    }
    out = {air->pressure, static_cast<weapon_helsing*>(bow)->fired_arrow, int(missile->missile_state())};
    return true;
}

bool arm_the_crossbow()
{
    uobject* crossbow = demo_object("demo_helsing");
    weapon_magazined* gun = crossbow ? crossbow->dcast_weapon_magazined() : nullptr;
    weapon_pneumo* bow = gun ? gun->dcast_weapon_pneumo() : nullptr;
    if (!bow || crossbow->params->info.class_id != CLSID_WEAPON_HELSING)
        return false;
    static_cast<weapon_helsing*>(bow)->fired_arrow = true;
    return true;
}

bool pneumatics_came_back(const pneumatic_state& kept, const pneumatic_state& back)
{
    std::printf("demo_save: the air rifle came back at pressure %.2f (saved %.2f, over-pumped above 2), the "
                "crossbow %s its fired arrow, the arrows in missile state %d\n",
                back.pressure, kept.pressure, back.fired_arrow ? "with" : "without", back.missile_state);
    if (back.pressure != kept.pressure)
        std::printf("demo_save: the air rifle's pressure came back as %.9g, saved as %.9g\n", double(back.pressure),
                    double(kept.pressure));
    return back.pressure == kept.pressure && kept.pressure > 2 && back.fired_arrow && kept.fired_arrow &&
           back.missile_state == kept.missile_state;
}

// The rifle with the under-barrel shotgun: its installed shotgun is saved
// with a shell count of its own ("noobe_ammo_loaded", one more than the
// level's template holds) and must come back with it.
constexpr u32 saved_noobgun_shells = vfx::demo_noobgun_loaded + 1;

weapon_item* rifle_noobgun()
{
    uobject* rifle = demo_object("demo_noobgun_rifle");
    weapon_magazined* gun = rifle ? rifle->dcast_weapon_magazined() : nullptr;
    for (u32 i = 0; gun && i < gun->installed_count(); ++i)
        if (weapon_item* item = gun->installed_item(i);
            item && item->params && item->params->info.class_id == CLSID_WEAPON_ITEM_NOOBEGUN)
            return item;
    return nullptr;
}

bool load_the_noobgun()
{
    weapon_item* noobgun = nullptr;
    vfx::demo_frames_until([&] { return (noobgun = rifle_noobgun()) != nullptr; }, 2000);
    if (!noobgun) {
        std::printf("demo_save: 'demo_noobgun_rifle' carries no under-barrel shotgun\n");
        return false;
    }
    noobgun->ammo_loaded(saved_noobgun_shells);
    return true;
}

bool noobgun_came_back()
{
    weapon_item* noobgun = nullptr;
    vfx::demo_frames_until([&] { return (noobgun = rifle_noobgun()) != nullptr; }, 2000);
    if (!noobgun) {
        std::printf("demo_save: the rifle's under-barrel shotgun did not come back\n");
        return false;
    }
    std::printf("demo_save: the rifle's under-barrel shotgun came back with %u shells loaded (saved %u, the "
                "template holds %u)\n",
                noobgun->ammo_loaded(), saved_noobgun_shells, vfx::demo_noobgun_loaded);
    return noobgun->ammo_loaded() == saved_noobgun_shells;
}

// The overheating rifle lies warm ("temperature") and the revolver beside
// it; both must come back so.
struct heat_state {
    float temperature = -1;
    bool revolver = false;
};

bool read_heat(heat_state& out)
{
    uobject* rifle = demo_object("demo_ubludok");
    uobject* revolver = demo_object("demo_revolver");
    weapon_magazined* rifle_gun = rifle ? rifle->dcast_weapon_magazined() : nullptr;
    weapon_magazined* revolver_gun = revolver ? revolver->dcast_weapon_magazined() : nullptr;
    if (!rifle_gun || !rifle->params || rifle->params->info.class_id != CLSID_WEAPON_UBLUDOK || !revolver_gun ||
        !static_cast<weapon_revolver*>(revolver_gun)->dcast_weapon_revolver()) {
        std::printf("demo_save: the level lacks 'demo_ubludok' or 'demo_revolver'\n");
        return false;
    }
    out = {static_cast<weapon_ubludok*>(rifle_gun)->temperature, true};
    return true;
}

bool heat_came_back(const heat_state& kept, const heat_state& back)
{
    std::printf("demo_save: the overheating rifle came back at temperature %.2f (saved %.2f, warm above 0), the "
                "revolver %s\n",
                back.temperature, kept.temperature, back.revolver ? "with it" : "missing");
    if (back.temperature != kept.temperature)
        std::printf("demo_save: the overheating rifle's temperature came back as %.9g, saved as %.9g\n",
                    double(back.temperature), double(kept.temperature));
    return back.temperature == kept.temperature && kept.temperature > 0 && back.revolver && kept.revolver;
}

// ---- the shotguns and the dynamite launcher ----
// The drum shotgun is loaded to half its drum before the save; its chamber
// mask ("_shells"), the double-barrelled gun's grip and the dynamite
// launcher's fuse line ("line") must come back.
struct shotgun_state {
    u8 shells = 0;
    bool grip = false, line = false;
};

bool read_shotguns(shotgun_state& out, bool load_half)
{
    uobject* duplet = demo_object("demo_duplet");
    uobject* drum = demo_object("demo_uboynicheg");
    uobject* medved = demo_object("demo_medved");
    weapon_magazined* duplet_gun = duplet ? duplet->dcast_weapon_magazined() : nullptr;
    weapon_magazined* drum_gun = drum ? drum->dcast_weapon_magazined() : nullptr;
    weapon_launcher* launcher = medved ? medved->dcast_weapon_launcher() : nullptr;
    if (!duplet_gun || duplet->params->info.class_id != CLSID_WEAPON_DUPLET || !drum_gun ||
        drum->params->info.class_id != CLSID_WEAPON_UBOYNICHEG || !launcher) {
        std::printf("demo_save: the level lacks 'demo_duplet', 'demo_uboynicheg' or 'demo_medved'\n");
        return false;
    }
    auto* drum_shotgun = static_cast<weapon_uboynicheg*>(drum_gun);
    if (load_half)
        drum_shotgun->ammo_loaded(vfx::demo_uboynicheg_magazine / 2);
    out = {drum_shotgun->shells, (duplet_gun->attach_flags() & duplet_data::grip_flag) != 0,
           static_cast<weapon_medved*>(launcher)->line};
    return true;
}

bool shotguns_came_back(const shotgun_state& kept, const shotgun_state& back)
{
    std::printf("demo_save: the drum shotgun came back with its chambers 0x%02X (saved 0x%02X), the "
                "double-barrelled gun %s its grip, the dynamite launcher %s its fuse line\n",
                back.shells, kept.shells, back.grip ? "with" : "without", back.line ? "with" : "without");
    return back.shells == kept.shells && kept.shells == 0x07 && back.grip && kept.grip && back.line && kept.line;
}

// The reset the level's player save makes before a level change, on the
// demo player whose torch a script moved off it: the reset's "!G
// nextlevel: " lines are printed, the torch must hang from the player
// again, and the answer must be 2 (moved back) without carry, then 1.
std::vector<std::string>& nextlevel_lines()
{
    static std::vector<std::string> lines;
    return lines;
}

void note_nextlevel_line(const char* line)
{
    if (std::strstr(line, "!G nextlevel: "))
        nextlevel_lines().push_back(line);
}

// The level graph's player blocks echo what they hear (any thread logs).
std::atomic<int> s_torch_echoes{0}, s_death_echoes{0};

void count_player_echo(const char* line)
{
    if (std::strstr(line, "demo: torch on") || std::strstr(line, "demo: torch off"))
        ++s_torch_echoes;
    else if (std::strstr(line, "demo: player died"))
        ++s_death_echoes;
}

// After the load the player's torch link still names its torch (it was
// read before the torch loaded), and the loaded level graph's torch
// trigger hears both switches of the torch key.
bool torch_heard_after_the_load()
{
    cplayer* player = demo_player();
    const uobject* torch = player ? player->torch_lamp() : nullptr;
    if (!torch) {
        std::printf("demo_save: the loaded player's torch link names nothing\n");
        return false;
    }
    s_torch_echoes = 0;
    log_add_callback(count_player_echo);
    player->switch_torch();
    player->switch_torch();
    vfx::demo_frames_until([] { return s_torch_echoes.load() >= 2; }, 100);
    log_rem_callback(count_player_echo);
    std::printf("demo_save: the loaded player's torch '%s' switched twice, the level graph heard %d\n",
                torch->name().c_str(), s_torch_echoes.load());
    return s_torch_echoes.load() == 2;
}

// A death by a killer object: the level graph's player die trigger echoes
// it. The player is brought back after it, as the console's revival does.
bool death_heard()
{
    cplayer* player = demo_player();
    if (!player)
        return false;
    s_death_echoes = 0;
    log_add_callback(count_player_echo);
    hit_info blow;
    blow.power = 1;
    blow.initiator = gtl::weak_ptr<uobject>(player);
    const bool died = player->die(blow);
    vfx::demo_frames_until([] { return s_death_echoes.load() >= 1; }, 100);
    log_rem_callback(count_player_echo);
    if (died && player->resurrect())
        player->health = 1;
    std::printf("demo_save: the player's death %s by the level graph\n",
                died && s_death_echoes.load() == 1 ? "was heard" : "was not heard");
    return died && s_death_echoes.load() == 1;
}

bool player_reset_for_next_level()
{
    cplayer* player = demo_player();
    uobject* torch = player ? player->linked(cplayer::torch) : nullptr;
    if (!torch) {
        std::printf("demo_save: nextlevel: the demo player carries no torch\n");
        return false;
    }
    torch->set_parent(gtl::weak_ptr<uobject>(), parent_context{});
    // The demo's puppet holds the control; the reset is the controlled
    // player's, as at a level change.
    uobject* control = g_level->controlled_entity();
    g_level->control_entity(player);
    log_add_callback(note_nextlevel_line);
    const int first = nl_player_resets(0);
    const int second = nl_player_resets(1);
    log_rem_callback(note_nextlevel_line);
    g_level->control_entity(control);
    for (const std::string& line : nextlevel_lines())
        std::printf("demo_save: nextlevel: %s\n", line.c_str());
    const bool back = torch->parent.get() == player;
    std::printf("demo_save: nextlevel: reset %d then %d, the torch %s\n", first, second,
                back ? "hangs from the player again" : "is still off the player");
    return back && first == 2 && second == 1;
}

// The level change a script's "nextlevel" makes, to the second demo level,
// after a script moved the torch off the player again: the real player save
// resets the player and logs the torch ("demo_save: carried: !G nextlevel:
// players' torch is not attached to player"); on the yard the carried
// player takes the place of the yard's own, with its torch hanging from it
// and the firearm in its hands.
bool carried_to_the_yard()
{
    cplayer* player = demo_player();
    uobject* torch = player ? player->linked(cplayer::torch) : nullptr;
    if (!torch) {
        std::printf("demo_save: carried: the demo player carries no torch\n");
        return false;
    }
    torch->set_parent(gtl::weak_ptr<uobject>(), parent_context{});
    nextlevel_lines().clear();
    log_add_callback(note_nextlevel_line);
    // The level change carries the controlled player.
    g_level->control_entity(player);
    console()->execute("nextlevel %s", vfx::demo_yard_level_name);
    const str_shared yard(vfx::demo_yard_level_name);
    const bool arrived = vfx::demo_frames_until([&] { return g_level && g_level->name() == yard && level_running(10); },
                                                30000);
    log_rem_callback(note_nextlevel_line);
    for (const std::string& line : nextlevel_lines())
        std::printf("demo_save: carried: %s\n", line.c_str());
    if (!arrived) {
        std::printf("demo_save: carried: the level '%s' did not start\n", vfx::demo_yard_level_name);
        return false;
    }
    player = demo_player();
    torch = player ? player->linked(cplayer::torch) : nullptr;
    const uobject* gun = demo_object(hands_firearm);
    // The hands draw the carried firearm a step at a time once the level
    // runs: frames until it is in them, at most 600.
    vfx::demo_frames_until([&] { return !player || !gun || player->active_weapon(0) == gun; }, 600);
    const float* spot = vfx::demo_yard_player_position;
    const bool placed = player && std::fabs(player->xform.c.x - spot[0]) < 1e-3f &&
                        std::fabs(player->xform.c.z - spot[2]) < 1e-3f;
    const bool carried = player && player->name() == str_shared("demo_player") && placed &&
                         !demo_object("yard_player") && torch && torch->parent.get() == player && gun &&
                         player->active_weapon(0) == gun;
    std::printf("demo_save: carried to '%s': %s\n", g_level->name().c_str(),
                carried ? "the demo player stands where 'yard_player' stood, its torch on it, the firearm in its hands"
                        : "the demo player did not come as it left");
    return carried;
}

// ---- the grenade in flight ----
// One of the demo player's grenades, thrown lit towards the hall's empty
// north-west corner (yaw -45 degrees, 45 degrees up: it lands some 24 m
// away), as a peer's throw event is applied; saved while it flies, once
// it is out of its blast's reach of the player. The body that comes back
// falls from where it was saved. Its flight is stepped by the physics at
// most a step a frame, slower than the engine's clock when frames are
// slow: the fuse is long enough for a slow machine to get it that far.
constexpr const char* flight_grenade = "demo_grenade_0";
constexpr u32 flight_fuse_ms = 15000;
constexpr float flight_pitch = 0.785f;
constexpr float flight_yaw = -0.785f;
// The demo grenade's blast reaches this far.
constexpr float flight_blast_reach = 15;
constexpr float flight_save_distance = flight_blast_reach + 1;

// How far from the player the grenade is, along the floor.
float from_the_player(const _vector& at)
{
    const cplayer* player = demo_player();
    return player ? std::hypot(at.x - player->xform.c.x, at.z - player->xform.c.z) : 0;
}

dynamite* flight_grenade_object()
{
    uobject* object = demo_object(flight_grenade);
    return object ? object->dcast_dynamite() : nullptr;
}

u32 engine_now() { return engine.timing().engine_time(); }

// What the save and the load see of the grenade in flight.
struct grenade_flight {
    bool found = false;
    bool flying = false;
    float height = 0;
    float distance = 0;
    u32 deadline = dynamite::no_time;
    u32 left = 0;
    // The earliest due time of its explosion on the timer queue; 0 for none.
    u32 due = 0;
};

grenade_flight grenade_now()
{
    grenade_flight seen;
    dynamite* g = flight_grenade_object();
    if (!g)
        return seen;
    seen.found = true;
    seen.flying = g->missile_state() == missile_weapon::ms_flying && !g->throwing && !g->exploded;
    seen.height = g->xform.c.y;
    seen.distance = from_the_player(g->xform.c);
    seen.deadline = g->explode_time();
    const u32 now = engine_now();
    seen.left = seen.deadline == dynamite::no_time || seen.deadline <= now ? 0 : seen.deadline - now;
    seen.due = vfx::grenade_explosion_due(*g);
    return seen;
}

// The player's view turned along the throw (the pitch's sign is found from
// the view), the grenade thrown from just ahead of the eye, the view turned
// back once it flies free of the hand.
bool throw_the_grenade()
{
    cplayer* player = demo_player();
    dynamite* g = flight_grenade_object();
    if (!player || !g || g->parent.get() != player) {
        std::printf("demo_save: the demo player does not carry '%s'\n", flight_grenade);
        return false;
    }
    const _vec3<float> looked = player->head;
    float pitch = flight_pitch;
    player->head_angles(pitch, flight_yaw, 0);
    vfx::demo_frames_until([] { return false; }, 3);
    if (engine.camera().direction.y < 0) {
        pitch = -pitch;
        player->head_angles(pitch, flight_yaw, 0);
        vfx::demo_frames_until([] { return false; }, 3);
    }
    const engine_camera& view = engine.camera();
    if (!(view.direction.y > 0.5f && view.direction.x < -0.3f && view.direction.z > 0.3f)) {
        std::printf("demo_save: the view does not look up towards the north-west corner (%.2f %.2f %.2f)\n",
                    double(view.direction.x), double(view.direction.y), double(view.direction.z));
        player->head = looked;
        return false;
    }
    const _vec3<float> at = {view.position.x + 0.3f * view.direction.x, view.position.y + 0.3f * view.direction.y,
                             view.position.z + 0.3f * view.direction.z};
    g->net_throw(g->parent, at, {0, 0, 0}, flight_fuse_ms, 0, 0, 0, 0, 0, g->record().throw1_velocity);
    const bool flies = vfx::demo_frames_until([] { return grenade_now().flying; }, 200);
    player->head = looked;
    if (!flies)
        std::printf("demo_save: the thrown grenade '%s' did not fly\n", flight_grenade);
    return flies;
}

// The swing door closes a fifth of the way in 0.6 s of engine time and is
// shut 3 s after it started: it is started once the grenade is due out of
// its blast's reach within this lead (its pace measured in engine time
// since the throw), so that both are on their way when the save is built.
constexpr u32 door_lead_ms = 900;

bool grenade_within_lead_of_its_save_distance()
{
    const grenade_flight first = grenade_now();
    const u32 thrown_at = engine_now();
    grenade_flight seen = first;
    const bool due = vfx::demo_frames_until(
        [&] {
            seen = grenade_now();
            const u32 flown_ms = engine_now() - thrown_at;
            const float pace = flown_ms ? (seen.distance - first.distance) / float(flown_ms) : 0;
            return !seen.flying || seen.distance >= flight_save_distance ||
                   (pace > 0 && (flight_save_distance - seen.distance) / pace <= float(door_lead_ms));
        },
        5000);
    if (!due || !seen.flying)
        std::printf("demo_save: the thrown grenade '%s' came down %.1f m from the player, within its blast's reach\n",
                    flight_grenade, double(seen.distance));
    return due && seen.flying;
}

bool grenade_out_of_reach()
{
    grenade_flight seen;
    const bool far = vfx::demo_frames_until(
                         [&] {
                             seen = grenade_now();
                             return !seen.flying || seen.distance >= flight_save_distance;
                         },
                         5000) &&
                     seen.flying;
    if (!far)
        std::printf("demo_save: the thrown grenade '%s' came down %.1f m from the player, within its blast's reach\n",
                    flight_grenade, double(seen.distance));
    return far;
}

// Frames until the grenade has gone and its blast's stages have run: when
// it exploded (the first frame after which it had, or had gone) and where
// it last was.
struct grenade_end {
    bool gone = false;
    u32 exploded_at = 0;
    _vector at = {0, 0, 0, 1};
};

grenade_end frames_until_the_grenade_has_gone()
{
    grenade_end end;
    // Its fuse burns for seconds after the compare: frames at their own
    // pace, so many that a slow machine gets there.
    end.gone = vfx::demo_frames_until(
        [&] {
            if (dynamite* g = flight_grenade_object()) {
                end.at = g->xform.c;
                if (g->exploded && end.exploded_at == 0)
                    end.exploded_at = engine_now();
                return false;
            }
            if (end.exploded_at == 0)
                end.exploded_at = engine_now();
            return vfx::blasts_delivered();
        },
        40000);
    return end;
}

// Restored flying, high up, with the time left at the save (re-based to the
// load's clock) and due on the timer queue at its deadline; then, after the
// objects were compared, exploded not before that deadline, out of its
// blast's reach of the player.
bool grenade_came_back(const grenade_flight& at_save, const grenade_flight& restored)
{
    const grenade_end end = frames_until_the_grenade_has_gone();
    const float from_player = from_the_player(end.at);
    const bool back = at_save.flying && at_save.deadline != dynamite::no_time && restored.flying &&
                      restored.height > 1 && restored.deadline != dynamite::no_time && restored.left > 0 &&
                      restored.left <= at_save.left && restored.due == restored.deadline;
    const bool on_time = end.gone && end.exploded_at >= restored.deadline && from_player > flight_blast_reach;
    if (back && on_time) {
        std::printf("demo_save: the grenade in flight came back flying, its fuse re-based (%u ms left, saved with "
                    "%u) and due on the timer queue, and exploded at its deadline out of the player's reach\n",
                    restored.left, at_save.left);
        return true;
    }
    std::printf("demo_save: the grenade in flight came back %s at %.2f m with %u ms left (saved %s with %u), due at "
                "%u for its deadline %u; %s at %u, %.1f m from the player\n",
                restored.flying ? "flying" : restored.found ? "not flying" : "missing", double(restored.height),
                restored.left, at_save.flying ? "flying" : "not flying", at_save.left, restored.due,
                restored.deadline, end.gone ? "it went" : "it never went", end.exploded_at, double(from_player));
    return false;
}

// ---- the handcar ----

// The driver mode the demo handcar is driven by while it is saved: the
// hand kind's, its outputs heard by nobody. Lives as long as the program:
// the handcar saved keeps it as its control block until the load replaces
// the handcar.
class save_ride_driver final : public drezina_driver {
public:
    save_ride_driver()
    {
        data.speed_max = 1;
        data.pump_fade = 0;
        tuk_tuk_len = 1;
    }
    void drezina_signal(output) override {}
    kind_t kind() const override { return hand_kind; }
};

struct handcar_ride {
    float track_pos = 0, speed = 0;
};

drezina_hand* demo_handcar()
{
    uobject* found = g_entities->e_find(str_shared(vfx::demo_handcar_name)).get();
    return found ? found->dcast_drezina_hand() : nullptr;
}

// The handcar driven at half its pump until it has gone half a metre, then
// brought to rest there: it is saved mid-track. (It stands when saved: the
// root mover of an object its motion moves comes back from a load without
// its velocity, which the comparison would find changed.)
save_ride_driver& ride_driver()
{
    static save_ride_driver driver;
    return driver;
}

bool start_the_handcar_ride()
{
    save_ride_driver& driver = ride_driver();
    drezina_hand* car = demo_handcar();
    if (!car) {
        std::printf("demo_save: the level has no '%s'\n", vfx::demo_handcar_name);
        return false;
    }
    car->vs_control = &driver;
    car->pump = 0.5f;
    if (!vfx::demo_frames_until([car] { return car->track_pos > 0.5f; }, 5000)) {
        std::printf("demo_save: the handcar did not ride (track position %.2f)\n", double(car->track_pos));
        return false;
    }
    car->pump = 0;
    const auto at_rest = [car] {
        const _vec3<float> v = car->lin_vel();
        return car->speed == 0 && v.x == 0 && v.y == 0 && v.z == 0;
    };
    if (!vfx::demo_frames_until(at_rest, 2000)) {
        std::printf("demo_save: the handcar did not come to rest\n");
        return false;
    }
    // The pump's smoothed values (the animation's) fall on for thousands of
    // frames, which would change them between the save and the comparison.
    car->pump_smoothed = car->stoking_smoothed = 0;
    return true;
}

handcar_ride handcar_now()
{
    const drezina* car = demo_handcar();
    return car ? handcar_ride{car->track_pos, car->speed} : handcar_ride{-1, -1};
}

bool handcar_came_back(const handcar_ride& saved, const handcar_ride& loaded)
{
    const bool same = saved.track_pos == loaded.track_pos && saved.speed == loaded.speed && saved.track_pos > 0;
    std::printf("demo_save: the handcar saved mid-track at track position %.3f, speed %.3f, came back at %.3f, %.3f\n",
                double(saved.track_pos), double(saved.speed), double(loaded.track_pos), double(loaded.speed));
    if (same)
        std::printf("demo_save: the handcar came back at its track position and speed\n");
    return same;
}

std::atomic<int> s_handcar_arrivals{0};

void count_handcar_arrivals(const char* line)
{
    if (std::strstr(line, vfx::demo_handcar_arrived_line))
        ++s_handcar_arrivals;
}

// The loaded handcar, driven at half its pump past its end marker and let
// come to rest there: its go-to, saved before the marker, says it arrived.
bool handcar_arrives_after_the_load()
{
    drezina_hand* car = demo_handcar();
    if (!car) {
        std::printf("demo_save: the loaded level has no '%s'\n", vfx::demo_handcar_name);
        return false;
    }
    s_handcar_arrivals = 0;
    log_add_callback(count_handcar_arrivals);
    car->vs_control = &ride_driver();
    car->pump = 0.5f;
    const bool passed =
        vfx::demo_frames_until([car] { return car->track_pos > vfx::demo_handcar_marker_travel + 0.3f; }, 5000);
    car->pump = 0;
    const bool came = passed && vfx::demo_frames_until([] { return s_handcar_arrivals.load() > 0; }, 2000);
    // A second arrival would come within a few frames.
    vfx::demo_frames_until([] { return false; }, 10);
    log_rem_callback(count_handcar_arrivals);
    const int arrivals = s_handcar_arrivals.load();
    if (came && arrivals == 1) {
        std::printf("demo_save: the loaded handcar's go-to arrived\n");
        return true;
    }
    std::printf("demo_save: the loaded handcar %s its end marker (track position %.2f) and arrived %d time(s)\n",
                passed ? "passed" : "never passed", double(car->track_pos), arrivals);
    return false;
}

// ---- the level graph's save, cut-scene and physics blocks ----
// The quick-save and quick-load blocks and the cut scene are reached by
// their signals (level/demo/demo_session.h), as a level's own triggers
// would reach them; the skip key is a tap of E, the key bound to "use".

std::atomic<int> s_session_lines{0};
const char* s_session_line = nullptr;

void count_session_lines(const char* line)
{
    if (s_session_line && std::strstr(line, s_session_line))
        ++s_session_lines;
}

// Counts the log lines holding `line` while `step` runs.
template <class Step>
int lines_during(const char* line, Step step)
{
    s_session_lines = 0;
    s_session_line = line;
    log_add_callback(count_session_lines);
    step();
    log_rem_callback(count_session_lines);
    s_session_line = nullptr;
    return s_session_lines.load();
}

void signal_the_level(const char* name)
{
    g_level->signal(str_shared(name), nullptr, 0);
}

// The crate the graph made kinematic at the start hangs where it spawned;
// "kinematic" 2 lets it fall to the floor and come to rest there, before
// the save (a body falling would be saved moving).
bool hovering_crate_falls()
{
    uobject* crate = demo_object(vfx::demo_hover_crate_name);
    if (!crate) {
        std::printf("demo_save: the level has no '%s'\n", vfx::demo_hover_crate_name);
        return false;
    }
    const float before = crate->xform.c.y;
    vfx::demo_frames_until([] { return false; }, 30);
    const float hung = crate->xform.c.y;
    signal_the_level(vfx::demo_drop_crate_signal);
    const bool fell = vfx::demo_frames_until([crate] { return crate->xform.c.y < 1.0f; }, 3000);
    const bool held = std::fabs(hung - before) < 1e-3f && hung > 2.0f;
    std::printf("demo_save: the hovering crate hung at %.2f m (%s) and %s (%.2f m)\n", double(hung),
                held ? "kinematic" : "not held", fell ? "fell once dynamic" : "did not fall",
                double(crate->xform.c.y));
    return held && fell;
}

// "activate input" takes the input; a tap of E (bound to "use", not in
// gamepad mode) skips: "skipped" once, the input given back.
bool cut_scene_skipped()
{
    vs::skip_cutscene_receiver* receiver = &vs::skip_cutscene_receiver_instance;
    bool captured = false, released = false;
    const int skipped = lines_during(vfx::demo_cut_scene_skipped_line, [&] {
        signal_the_level(vfx::demo_cut_scene_signal);
        captured = vfx::demo_frames_until([&] { return g_input->captured(receiver); }, 600);
        if (!captured)
            return;
        vfx::person_tap(SDL_SCANCODE_E, 2);
        released = vfx::demo_frames_until([&] { return !g_input->captured(receiver); }, 600);
        // A second tap reaches no cut scene.
        vfx::person_tap(SDL_SCANCODE_E, 2);
        vfx::demo_frames_until([] { return false; }, 10);
    });
    const bool once = captured && released && skipped == 1;
    if (once)
        std::printf("demo_save: the cut scene's skip key fired 'skipped' once and gave the input back\n");
    else
        std::printf("demo_save: the cut scene %s the input, %s it back, 'skipped' %d time(s)\n",
                    captured ? "took" : "never took", released ? "gave" : "never gave", skipped);
    return once;
}

// The quick-save block saves as "demo_quick": the file is written anew and
// holds the checkpoint; the quick-load block loads it back.
bool quick_saved_and_loaded()
{
    const std::string file = std::string(core.edition().c_str()) + "_" + vfx::demo_quick_save_name;
    const file_mark before = mark_of(file);
    timespec requested{};
    clock_gettime(CLOCK_REALTIME, &requested);
    bool written = false;
    const int finished = lines_during(vfx::demo_quick_saved_line, [&] {
        signal_the_level(vfx::demo_quick_save_signal);
        written = vfx::demo_frames_until([&] { return written_since(file, before, requested); }, 60000);
    });
    if (!written || finished != 1) {
        std::printf("demo_save: the quick save '%s' was %s, its block finished %d time(s)\n", file.c_str(),
                    written ? "written" : "not written", finished);
        return false;
    }
    if (!file_holds_checkpoint(file))
        return false;
    signal_the_level(vfx::demo_quick_load_signal);
    if (!vfx::demo_frames_until([] { return g_game->serial_state == igame::serial_load_finished; }, 20000) ||
        !vfx::demo_frames_until([] { return g_game->serial_state == igame::serial_idle && level_running(10); },
                                20000)) {
        std::printf("demo_save: the quick load of '%s' did not happen (save state %u)\n", file.c_str(),
                    g_game->serial_state.load());
        return false;
    }
    std::printf("demo_save: quick save %s loaded\n", vfx::demo_quick_save_name);
    return true;
}

// The checks after the load all run before the verdict, so one that fails
// is named at the end: its own line may read like a pass when it compares
// more than it prints.
struct check_verdict {
    const char* name;
    bool passed;
};

int failed_checks(std::span<const check_verdict> verdicts)
{
    std::string names;
    int failed = 0;
    for (const check_verdict& each : verdicts)
        if (!each.passed) {
            names += names.empty() ? "" : ", ";
            names += each.name;
            ++failed;
        }
    if (failed)
        std::printf("demo_save: %d check(s) failed: %s\n", failed, names.c_str());
    return failed;
}

int run()
{
    // The start-up loads the level the command line names.
    vediroz_initialize();
    if (!vfx::demo_frames_until([] { return level_running(30); }, 20000)) {
        std::printf("demo_save: the demo level did not start\n");
        return 1;
    }
    view_from_the_middle();
    // A pending timer (a script's delay) is saved as its time left, which
    // the comparison after the load would find changed: the level's timers
    // are let run out first, as far as they do.
    vfx::demo_frames_until([] { return engine.timing().queue().size() == 0; }, 5000);
    if (!hovering_crate_falls())
        return 1;
    // A body still moving is saved with its velocity, which the frames after
    // the load change: the level's bodies are let come to rest first.
    vfx::demo_frames_until(bodies_at_rest, 5000);
    // A motion still playing would be saved mid-way and have moved on by
    // the comparison: the level's start-up motions are let end first.
    vfx::demo_frames_until(motions_at_rest, 10000);
    // The start-up profile load drops a save still pending: it must have
    // ended (started, and its file list handed to the game and level).
    if (!vfx::demo_frames_until([] { return g_game->profile_loaded && !g_level->loading_profile_data(); }, 20000)) {
        std::printf("demo_save: the start-up profile never loaded\n");
        return 1;
    }
    // The firearm goes into the hands first: the game runs while the hands
    // change weapons step by step, which would carry on the handcar, the
    // grenade, the door and the animated entity's plan started below.
    if (!take_a_firearm_into_the_hands() || !wear_the_devices())
        return 1;
    // The handcar rides its half metre before the grenade is thrown.
    if (!start_the_handcar_ride())
        return 1;
    // The grenade is thrown first: the door is started closing while it
    // flies, and the save is built while both are on their way.
    if (!throw_the_grenade() || !grenade_within_lead_of_its_save_distance())
        return 1;
    if (!start_closing_the_door())
        return 1;
    if (!start_the_night()) {
        std::printf("demo_save: the blend to 'night\\demo_night' did not start\n");
        return 1;
    }
    if (!grenade_out_of_reach())
        return 1;
    float water_height = 0;
    if (!start_the_water_rise(water_height))
        return 1;
    std::printf("demo_save: level '%s' runs, saving\n", g_level->name().c_str());
    std::fflush(stdout);
    const std::string file = std::string(core.edition().c_str()) + "_demo";
    // A file from an earlier run proves nothing: only one written after the
    // request counts.
    const file_mark before = mark_of(file);
    if (!hold_the_game()) {
        print_graphs_behind();
        std::printf("demo_save: the game could not be paused for the save\n");
        return 1;
    }
    // The animated entity and object are saved with their sequences
    // running: the entity mid-plan, the object with its channels.
    if (!vfx::start_demo_animations())
        return 1;
    rifle_state rifle;
    if (!load_the_rifle(rifle) || !set_the_golden_rifle() ||
        !print_inventory_target(true))
        return 1;
    pneumatic_state pneumatics;
    if (!arm_the_crossbow() || !read_pneumatics(pneumatics))
        return 1;
    heat_state heat;
    if (!load_the_noobgun() || !read_heat(heat))
        return 1;
    shotgun_state shotguns;
    if (!read_shotguns(shotguns, true))
        return 1;
    timespec requested{};
    clock_gettime(CLOCK_REALTIME, &requested);
    if (!lock_cover_2() || !start_the_idle_script())
        return 1;
    const u32 saved_script_part = simple_npc_task()->part_index();
    console()->execute("gamesave demo");
    level_snapshot saved;
    // The save is built at the start of the next game frame: the state of
    // the objects is taken right after it.
    if (!vfx::demo_frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 2000)) {
        std::printf("demo_save: the save was never built\n");
        return 1;
    }
    saved = snapshot();
    const grenade_flight grenade_at_save = grenade_now();
    const handcar_ride handcar_at_save = handcar_now();
    // The demo weapon's level and saved-game data are among those compared.
    if (const auto gun = saved.find(vfx::demo_weapon_id);
        gun == saved.end() || gun->second.class_id != CLSID_WEAPON || gun->second.active.empty()) {
        std::printf("demo_save: the demo weapon is not saved as a weapon\n");
        return 1;
    }
    if (!root_walker_walked(saved) || !registration_kept("before the save"))
        return 1;
    if (!door_closing()) {
        std::printf("demo_save: the swing door was not saved on its way\n");
        return 1;
    }
    const environment_snapshot saved_environment = environment_now();
    const cover_lock_snapshot saved_cover_lock = cover_lock_now();
    // The file is written by timers and the streaming threads: the game
    // runs again.
    release_the_game();
    if (!vfx::demo_frames_until([&] { return written_since(file, before, requested); }, 60000)) {
        std::printf("demo_save: '%s' was not written\n", file.c_str());
        return 1;
    }
    if (!file_holds_checkpoint(file))
        return 1;
    std::printf("demo_save: '%s' written, %zu objects saved\n", file.c_str(), saved.size());
    console()->execute("gameload demo");
    // A load that goes through rebuilds the level and restores the objects'
    // running state (serial states 6 and 7) under the load's own pause; a
    // refused one ends at once.
    if (!vfx::demo_frames_until([] { return g_game->serial_state == igame::serial_load_finished; }, 20000)) {
        std::printf("demo_save: the load did not happen (save state %u)\n", g_game->serial_state.load());
        return 1;
    }
    const level_snapshot restored = snapshot();
    const bool water_rising = water_rising_at_the_load();
    const bool npc_script_back = npc_script_came_back(ai::scr_idle_stand, saved_script_part);
    const grenade_flight grenade_restored = grenade_now();
    const bool handcar_back = handcar_came_back(handcar_at_save, handcar_now());
    // As the load restored them, before the rifle leaks on.
    pneumatic_state restored_pneumatics;
    const bool pneumatics_read = read_pneumatics(restored_pneumatics);
    heat_state restored_heat;
    const bool heat_read = read_heat(restored_heat);
    shotgun_state restored_shotguns;
    const bool shotguns_read = read_shotguns(restored_shotguns, false);
    if (!registration_kept("after the load") || !motion_records_load_back())
        return 1;
    std::printf("demo_save: the scheduler registration came back on and finished\n");
    if (!door_closing()) {
        std::printf("demo_save: the loaded swing door does not close on with its end callback\n");
        return 1;
    }
    std::printf("demo_save: the swing door, %.0f %% closed at the load, closes on with its end callback\n",
                100 * door_motion()->time / door_motion()->length);
    const environment_snapshot restored_environment = environment_now();
    const cover_lock_snapshot restored_cover_lock = cover_lock_now();
    bool walked_on = false;
    if (!vfx::demo_frames_until(
            [&] {
                walked_on = walked_on || plan_walked_on();
                return g_game->serial_state == igame::serial_idle && level_running(10) &&
                       (walked_on || !vfx::demo_anim_entity_plan());
            },
            20000)) {
        std::printf("demo_save: the load did not finish (engine state %d, save state %u, %u pause reasons, "
                    "warm-up %u)\n",
                    engine.state(), g_game->serial_state.load(), engine.pause_stack().size(), engine.warmup[0].load());
        return 1;
    }
    level_snapshot loaded = snapshot();
    for (auto& [id, state] : loaded)
        if (const auto found = restored.find(id);
            found != restored.end() &&
            (state.runs_graph || state.plays_sequences || found->second.plays_motions || found->second.leaks ||
             found->second.runs_script || found->second.remembers || found->second.waits ||
             found->second.clone_locked))
            state = found->second;
    for (const auto& [id, state] : restored)
        if (state.flies)
            loaded[id] = state;
    const int differences =
        compare(saved, loaded) + compare_occlusion(saved, restored) + compare_usable_marks(saved, restored);
    std::printf("demo_save: %s after the load (%d differences)\n", differences ? "objects differ" : "every object equal",
                differences);
    const bool grenade_back = grenade_came_back(grenade_at_save, grenade_restored);
    const bool environment_back = environment_came_back(saved_environment, restored_environment);
    const bool cover_lock_back = cover_lock_came_back(saved_cover_lock, restored_cover_lock);
    const bool handcar_arrived = handcar_arrives_after_the_load();
    std::printf("demo_save: the animated entity's loaded plan %s\n",
                walked_on ? "walked on to its second step" : "did not walk on");
    const bool rifle_back = rifle_came_back(rifle) && golden_rifle_came_back();
    const bool hands_back =
        firearm_back_in_the_hands() && print_inventory_target(false) && devices_worn_after_the_load() &&
        take_off_the_devices();
    const bool pneumatics_back = pneumatics_read && pneumatics_came_back(pneumatics, restored_pneumatics);
    const bool noobgun_back = noobgun_came_back();
    const bool heat_back = heat_read && heat_came_back(heat, restored_heat);
    const bool shotguns_back = shotguns_read && shotguns_came_back(shotguns, restored_shotguns);
    const bool torch_heard = torch_heard_after_the_load();
    const bool skipped = cut_scene_skipped();
    const bool quick = quick_saved_and_loaded();
    const bool reset = player_reset_for_next_level();
    const bool death = death_heard();
    const bool water_back = water_rose_after_the_load(water_height, water_rising);
    const bool yard = carried_to_the_yard();
    console()->execute("quit");
    vfx::demo_frames_until([] { return false; }, 3);
    const check_verdict verdicts[] = {
        {"objects", differences == 0},   {"environment", environment_back}, {"plan", walked_on},
        {"rifle", rifle_back},           {"hands", hands_back},             {"pneumatics", pneumatics_back},
        {"heat", heat_back},             {"shotguns", shotguns_back},       {"torch", torch_heard},
        {"nextlevel reset", reset},      {"death", death},                  {"noobgun", noobgun_back},
        {"yard", yard},                  {"grenade", grenade_back},         {"handcar", handcar_back},
        {"cover lock", cover_lock_back}, {"npc script", npc_script_back},   {"handcar go-to", handcar_arrived},
        {"cut scene", skipped},          {"quick save", quick},             {"pool", water_back}};
    return failed_checks(verdicts) ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    vfx::demo_main(argc, argv, "demo_save <folder of the demo packages>", "DEMO_SAVE_LOG", run);
}
