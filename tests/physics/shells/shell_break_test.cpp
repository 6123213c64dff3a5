// Breakable shells and the shell's saved record: the demo ragdoll without
// joints is one element of 15 bones that breaks along its skeleton under
// wound hits, explosions and the split the force fields ask for; records
// are written and read back in every version, and a broken shell saved and
// loaded has the same pieces.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "physics/forms/cnx_shape.h"
#include "physics/ragdoll_fixture.h"
#include "physics/shells/nx_element.h"
#include "physics/shells/nx_shell_breakable.h"
#include "physics/world/nx_world.h"
#include "game_data/save_writer.h"
#include "physics/force_fields/force_field.h"
#include "physics/world/hit_info.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace {

using namespace physics_test;

// The hit type wound_hit() gives to every hit it builds. The particle test overrides it with 5 to
// see a piece killed instead of broken.
constexpr ehit_type wound = 3;

// Sorted, so the expected lists do not depend on the order in which a break appends the new pieces
// to `elements`.
std::vector<u16> roots_of(const cphysics_shell& shell)
{
    std::vector<u16> roots;
    for (const cnxph_element* element : shell.elements)
        roots.push_back(element->root_bid());
    std::sort(roots.begin(), roots.end());
    return roots;
}

// Sorts a copy and drops nothing: a bone listed twice would still show up in the comparisons and
// in the counts of 15.
std::vector<u16> bones_of(const cnxph_element& element)
{
    std::vector<u16> bones = element.shape_bones();
    std::sort(bones.begin(), bones.end());
    return bones;
}

class shell_breaking : public physics_models_fixture {
protected:
    // `saved` and `version` go straight to the build, which restores the pieces from the record.
    // The result is null when the build fails, so callers assert on it before use.
    cphysics_shell* breakable(int type = cphysics_shell::st_breakable, u_archive* saved = nullptr, u16 version = 30)
    {
        loading();
        cphysics_shell* shell = build(ragdoll("breakable_ragdoll", {0, 1, 0}), 0, 0, type, saved, version);
        // Set after the build, so every test starts from the same threshold of 10, also when the
        // shell came out of a saved record. Tests that need another limit change it afterwards.
        if (shell)
            shell->break_impulse_threshold = 10;
        return shell;
    }
    static hit_info wound_hit(u16 bone, float impulse)
    {
        hit_info h;
        h.type = wound;
        h.impulse = impulse;
        h.bone = bone;
        h.direction = compression::compress::normal({1, 0, 0});
        return h;
    }
    // The bytes `write` puts into a save archive, and an archive reading
    // them back.
    static vfx::bytes saved(const std::function<void(u_archive&)>& write)
    {
        gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
        {
            // The inner scope ends the writing archive before the bytes are copied out, while
            // `storage` outlives it. Copying with the writer still open would rely on it having
            // passed everything on already.
            u_archive_ptr out = create_u_archive_stream(storage, 0);
            write(*out);
        }
        return vfx::bytes(storage->begin(), storage->begin() + storage->size());
    }
    static u_archive_ptr reading(const vfx::bytes& bytes)
    {
        // The reader is built on the address and size of `bytes`, so callers keep that vector
        // alive and unchanged while they use the archive.
        return create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
    }
    // Reads a written record into `shell`'s loader.
    cphysics_shell::deffered_loading_data* load(cphysics_shell& shell, const vfx::shell_record& record, u16 version)
    {
        // A round trip: the record is written in the form of `version`, then parsed by the shell
        // itself. The result stays null when the section is not found or load_dynamic() rejects
        // it. Otherwise the caller owns it and deletes it.
        const vfx::bytes bytes = saved([&](u_archive& out) { vfx::write_shell_record(out, record, version); });
        u_archive_ptr in = reading(bytes);
        cphysics_shell::deffered_loading_data* data = nullptr;
        if (auto section = in->do_r_section(0, "physics_shell"))
            shell.load_dynamic(*section, version, data);
        return data;
    }
};

// ---- breaking ----

TEST_F(shell_breaking, three_wound_hits_of_5_against_10_break_the_element_along_its_bones)
{
    cphysics_shell* shell = breakable();
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(shell->is_breakable());
    ASSERT_EQ(shell->elements.size(), 1u) << "no joints: one element of every bone";
    EXPECT_EQ(bones_of(*shell->elements[0]).size(), 15u);
    // Taken before the break, as the pieces are later measured against it.
    const float whole = shell->mass();

    // Hits add up on the element: 5, then 10, then 15. The threshold must be exceeded, not just
    // reached, so the first two return false and the third, 15 against 10, returns true.
    EXPECT_FALSE(shell->hit(wound_hit(2, 5)));
    EXPECT_FALSE(shell->hit(wound_hit(2, 5)));
    EXPECT_EQ(shell->elements.size(), 1u) << "10 does not pass 10";
    EXPECT_FLOAT_EQ(shell->elements[0]->get_break_impulse(), 10);
    EXPECT_TRUE(shell->hit(wound_hit(2, 5)));
    // Spine1 breaks off alone; its children's subtrees (neck and head, each
    // arm) become pieces of their own.
    EXPECT_EQ(roots_of(*shell), (std::vector<u16>{0, 2, 3, 5, 7}));
    EXPECT_EQ(bones_of(*shell->element_by_root_bone(3)), (std::vector<u16>{3, 4}));
    EXPECT_EQ(bones_of(*shell->element_by_root_bone(2)), (std::vector<u16>{2}));
    // The root keeps the 8 bones that are neither the hit bone nor below it. With 1 in piece 2 and
    // 2 in piece 3, that leaves 4 of the 15 for the two arms at 5 and 7.
    EXPECT_EQ(bones_of(*shell->element_by_root_bone(0)), (std::vector<u16>{0, 1, 9, 10, 11, 12, 13, 14}));
    EXPECT_FLOAT_EQ(shell->element_by_root_bone(0)->get_break_impulse(), 0) << "reset by the break";
    EXPECT_NEAR(shell->mass(), whole, whole * 1e-3f) << "the mass is shared by shape count";
    // Two of the 15 shapes went to this piece, so it weighs 2/15 of the whole.
    EXPECT_NEAR(shell->element_by_root_bone(3)->mass(), whole * 2 / 15, whole * 1e-3f);
}

TEST_F(shell_breaking, blocked_shells_and_hits_below_the_threshold_only_push)
{
    cphysics_shell* shell = breakable(cphysics_shell::st_breakable_blocked);
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(shell->breaking_blocked());
    EXPECT_FALSE(shell->hit(wound_hit(2, 50)));
    EXPECT_EQ(shell->elements.size(), 1u);
    EXPECT_FALSE(shell->hit(wound_hit(99, 50))) << "no element has the bone";
    shell->block_breaking(false);
    // One hit of 50 passes 10 by itself, so this holds whether or not the hit made while blocked
    // was counted.
    EXPECT_TRUE(shell->hit(wound_hit(2, 50)));
}

TEST_F(shell_breaking, split_element_moves_one_leaf_and_a_zero_threshold_kills_the_broken_piece)
{
    cphysics_shell* shell = breakable();
    ASSERT_NE(shell, nullptr);
    const float whole = shell->mass();
    // An unknown bone returns false and leaves the shell whole. The next call needs no hit and no
    // threshold: bone 4 is a leaf, so exactly one shape moves, taking 1/15 of the mass and leaving
    // 14/15.
    EXPECT_FALSE(shell->split_element(99));
    EXPECT_TRUE(shell->split_element(4));
    ASSERT_EQ(roots_of(*shell), (std::vector<u16>{0, 4}));
    EXPECT_NEAR(shell->element_by_root_bone(4)->mass(), whole / 15, whole * 1e-3f);
    EXPECT_NEAR(shell->element_by_root_bone(0)->mass(), whole * 14 / 15, whole * 1e-3f);

    cphysics_shell* other = breakable();
    ASSERT_NE(other, nullptr);
    // With a limit of 0 an impulse of 1 is enough to break, and the piece that comes off is
    // removed within the same hit() call. That is why bone 6 belongs to no element afterwards,
    // while the hit still reports a break.
    other->break_impulse_threshold = 0;
    EXPECT_TRUE(other->hit(wound_hit(6, 1)));
    EXPECT_EQ(roots_of(*other), (std::vector<u16>{0})) << "the forearm broke off and was killed";
    EXPECT_EQ(other->element_by_any_bone(6), nullptr);
    EXPECT_EQ(owners.back()->break_sounds, 1);
}

TEST_F(shell_breaking, explosions_gather_power_over_distance_and_a_blast_of_no_radius_reaches_nothing)
{
    cphysics_shell* shell = breakable();
    ASSERT_NE(shell, nullptr);
    // Far above what the two blasts can gather, so they only add to the break impulse and the sum
    // can be read without a break resetting it.
    shell->break_impulse_threshold = 1000;
    cnxph_element& element = *shell->elements[0];
    const px::vec3 at = element.actor->global_pose().p;
    hit_info blast;
    blast.flags = hit_info::explosion;
    blast.impulse = 100;
    blast.bone = 0;
    // Two units from the actor along x. This is the distance in the falloff below.
    blast.point = {at.x + 2, at.y, at.z};
    EXPECT_FALSE(shell->hit(blast)) << "radius 0";
    EXPECT_FLOAT_EQ(element.get_break_impulse(), 0);
    // The radius is in hundredths of the units of `point`: 500 reaches 5 units. Power falls off
    // linearly with distance, so at 2 units 100 loses 2 x 100 / 5 = 40, and 60 is added.
    blast.explosion_radius = 500;
    EXPECT_FALSE(shell->hit(blast));
    EXPECT_FLOAT_EQ(element.get_break_impulse(), 60) << "100 - 2 x 100 / 5";

    shell->break_impulse_threshold = 50;
    // At the actor's own position nothing is lost to distance: the full 100 joins the 60 already
    // gathered and passes the new limit of 50.
    blast.point = {at.x, at.y, at.z};
    EXPECT_TRUE(shell->hit(blast));
    EXPECT_GT(shell->elements.size(), 1u);
}

// A level that lists the particle effects played and where.
class particle_level final : public igame_level {
public:
    dialog_mode& dialog() override { return m_dialog; }
    void play_particles(const matrix_43T& where, const _vec3<float>& velocity, const str_shared& effect,
                        const gtl::weak_ptr<uobject>&, const str_shared&, u32) override
    {
        played.push_back(effect.c_str());
        // Checked on every call, so an effect played with any other vertical velocity fails the
        // running test under the effect's name. The position is not checked.
        EXPECT_FLOAT_EQ(velocity.y, -1) << effect.c_str();
        (void)where;
    }
    std::vector<std::string> played;

private:
    quiet_dialog m_dialog;
};

// The level of one test.
struct level_scope {
    level_scope() { g_level = &level; }
    // Runs also when an ASSERT leaves the test early, so g_level never keeps pointing at a level
    // that is gone.
    ~level_scope() { g_level = nullptr; }
    particle_level level;
};

TEST_F(shell_breaking, pieces_broken_off_play_the_break_particles_and_killed_ones_the_death_particles)
{
    cphysics_shell* shell = breakable();
    ASSERT_NE(shell, nullptr);
    level_scope scope;
    particle_level& level = scope.level;
    shell->break_particles_break(str_shared("chips"));
    shell->break_particles_death(str_shared("dust"));
    // Spine1 has three children: each subtree flies off with the chips;
    // the hit bone's own piece is pushed, not killed.
    EXPECT_TRUE(shell->hit(wound_hit(2, 11)));
    EXPECT_EQ(roots_of(*shell), (std::vector<u16>{0, 2, 3, 5, 7}));
    EXPECT_EQ(level.played, (std::vector<std::string>{"chips", "chips", "chips"}));

    // A burning hit on a piece of one bone kills it with the dust.
    level.played.clear();
    // Bone 2 is a piece of its own since the break above. hit() returns false although this piece
    // is killed: the result tells of a break, not of a kill.
    hit_info burn = wound_hit(2, 11);
    burn.type = 5;
    EXPECT_FALSE(shell->hit(burn));
    EXPECT_EQ(roots_of(*shell), (std::vector<u16>{0, 3, 5, 7}));
    EXPECT_EQ(level.played, (std::vector<std::string>{"dust"}));
    // The neck's piece still carries the head: only a forced kill takes it.
    shell->kill_element(3, false, false);
    EXPECT_EQ(roots_of(*shell), (std::vector<u16>{0, 3, 5, 7}));
    // The second argument forces the kill. Without it, the call above left the piece of two bones
    // in place. Forced, it takes bones 3 and 4 together and plays the death effect once for the
    // piece.
    shell->kill_element(3, true, false);
    EXPECT_EQ(roots_of(*shell), (std::vector<u16>{0, 5, 7}));
    EXPECT_EQ(level.played, (std::vector<std::string>{"dust", "dust"}));
    // Equals the number of killed pieces, as in the zero-threshold test, where one kill gave 1.
    EXPECT_EQ(owners.back()->break_sounds, 2);
}

// A force-field object whose record asks its field to break what it
// touches.
class breaking_field final : public uobject, public iforce_field {
public:
    iforce_field* dcast_iforce_field() override { return this; }
};

TEST_F(shell_breaking, a_field_with_the_break_flag_splits_the_breakable_pieces_it_touches)
{
    cphysics_shell* shell = breakable();
    cphysics_shell* blocked = nullptr;
    ASSERT_NE(shell, nullptr);
    {
        // Half a unit beside the first shell, so both stand well inside the field's sphere of
        // radius 3 around {0, 1.5, 0}. If this one stays whole, it is because of its blocked state
        // and not because the field missed it.
        blocked = build(ragdoll("breakable_ragdoll", {0, 1, 0.5f}), 0, 0, cphysics_shell::st_breakable_blocked);
        ASSERT_NE(blocked, nullptr);
    }
    gtl::intrusive_ptr<breaking_field> owner(new breaking_field);
    owner->xform.c = {0, 1.5f, 0, 1};
    icform_shape::shape_def* sphere = owner->ff_data.shapes.emplace_back();
    sphere->kind = icform_shape::shape_def::sphere;
    sphere->radius = 3;
    owner->ff_data.type_word = force_field_data::type_radial | force_field_data::flag_rigid |
                               force_field_data::flag_active | force_field_data::flag_break;
    uphysics::i_ph_force_field* field = world->create_force_field(owner.get());
    ASSERT_NE(field, nullptr);
    field->update_xform();
    // The simulator thread splits while the step runs: read under the
    // shell's lock.
    const auto pieces = [](cphysics_shell* of) {
        ph_read_lock hold(*of);
        return of->elements.size();
    };
    level_test::manual_clock clock;
    // The split need not come with the first step, so up to three are run, ending early once the
    // shell is in pieces. The clock moves 20 ms for each step of 0.02 s to keep both times equal.
    for (int i = 0; i < 3 && pieces(shell) == 1; ++i) {
        clock.advance(20);
        world->frame_step(0.02f);
    }
    EXPECT_GT(pieces(shell), 1u);
    EXPECT_EQ(pieces(blocked), 1u) << "its breaking is blocked";
    // Done while `owner` is still held: the field was created for that object, which is released
    // only at the end of the test.
    world->destroy_force_field(field);
}

TEST_F(shell_breaking, a_split_without_a_shape_of_its_first_bone_or_with_unknown_bones_moves_nothing)
{
    auto* shell = static_cast<cnxph_shell_breakable*>(breakable());
    ASSERT_NE(shell, nullptr);
    cnxph_element* element = shell->elements[0];
    // Bone 99 comes first and has no shape, so the whole split is refused, although bone 4 alone
    // could be split off.
    EXPECT_EQ(shell->_split_element(element, std::vector<u16>{99, 4}), nullptr);
    EXPECT_EQ(element->shape_bones().size(), 15u) << "no shape left the element";

    // A saved piece naming a bone the skeleton lacks is not split off.
    auto* data = new cphysics_shell::deffered_loading_data;
    data->elements.resize(1);
    data->elements[0].root_bid = 4;
    data->elements[0].bones = {4, 200};
    // Takes the record over and clears the caller's pointer, which is why `data` is allocated with
    // new and not deleted here. The piece starts with valid bone 4, yet bone 200 is enough to
    // refuse all of it.
    shell->load_dynamic_ex(data);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(shell->elements.size(), 1u);
}

// ---- the saved record ----

TEST_F(shell_breaking, bone_lists_are_sorted_without_repeats_and_the_root_first)
{
    std::vector<u16> bones{7, 3, 7, 5};
    cphysics_shell::process_bones_list(bones, 5);
    EXPECT_EQ(bones, (std::vector<u16>{5, 3, 7}));
    // Twelve entries with 9 and 1 twice leave ten. The root 6 moves to the front and the rest stay
    // ascending, so even 0 comes after it.
    std::vector<u16> many{9, 1, 8, 2, 7, 3, 6, 4, 5, 0, 9, 1};
    cphysics_shell::process_bones_list(many, 6);
    EXPECT_EQ(many, (std::vector<u16>{6, 0, 1, 2, 3, 4, 5, 7, 8, 9}));
}

TEST_F(shell_breaking, older_records_read_their_own_forms)
{
    cphysics_shell* shell = breakable();
    ASSERT_NE(shell, nullptr);
    vfx::shell_record record;
    record.breaking_blocked = true;
    vfx::shell_record_element element;
    element.root_bid = 0;
    // Three rows of four with the translation in the last column: 5, 6, 7. The different numbers
    // would reveal swapped rows and columns.
    element.xform = {{{1, 0, 0, 5}, {0, 1, 0, 6}, {0, 0, 1, 7}}};
    // Written out of order on purpose: the loader has to return the root 0 first.
    element.bones = {3, 0};
    element.nx_awake = false;
    record.elements = {element};

    cphysics_shell::deffered_loading_data* data = load(*shell, record, 27);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->elements.size(), 1u);
    const matrix_43T& x = data->elements[0].xform;
    EXPECT_EQ(std::vector<float>(&x.m[0][0], &x.m[0][0] + 12),
              (std::vector<float>{1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7}));
    EXPECT_EQ(data->elements[0].bones, (std::vector<u16>{0, 3}));
    // The record was written with true, but this shell is not blocked, and below version 30 that
    // is what the loaded data shows.
    EXPECT_FALSE(data->breaking_blocked) << "up to 29 the shell's own state counts";
    EXPECT_FALSE(data->elements[0].nx_awake);
    delete data;

    // The same record with nx_awake false now loads as awake, since a version 9 record does not
    // decide the sleep state.
    data = load(*shell, record, 9);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->elements[0].nx_awake) << "below 10: awake unless the owner sleeps";
    delete data;

    data = load(*shell, record, 30);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->breaking_blocked);
    EXPECT_EQ(data->elements[0].xform.m[1][3], 6);
    delete data;
}

TEST_F(shell_breaking, counts_beyond_the_data_fail_the_record_and_the_shell_keeps_its_build)
{
    cphysics_shell* shell = breakable();
    ASSERT_NE(shell, nullptr);
    vfx::shell_record record;
    record.elements.resize(1);
    record.elements[0].bones = {0};
    // Claims 40000 shapes where one bone is listed, so reading them would run past the end of the
    // record.
    record.elements[0].shape_count = 40000;
    support::log_capture log;
    EXPECT_EQ(load(*shell, record, 30), nullptr);
    record.elements[0].shape_count = -1;
    // Now the element count is the false one: 5000 claimed, one present. Both cases must yield
    // null and leave the built element untouched.
    record.element_count = 5000;
    EXPECT_EQ(load(*shell, record, 30), nullptr);
    EXPECT_TRUE(log.has("! archive"));
    EXPECT_EQ(shell->elements.size(), 1u);
}

TEST_F(shell_breaking, a_broken_shell_saved_and_loaded_has_the_same_pieces)
{
    cphysics_shell* shell = breakable();
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(shell->hit(wound_hit(2, 50)));
    // A value other than zero, and below the limit of 10, so that the gathered impulse can be seen
    // to survive the round trip.
    shell->element_by_root_bone(3)->add_break_impulse(4);
    const std::vector<u16> roots = roots_of(*shell);
    const vfx::bytes bytes = saved([&](u_archive& out) {
        shell->save_dynamic(out);
        // A marker right behind the record. It reads back correctly only if the loader consumed
        // exactly the bytes that save_dynamic() wrote.
        out.w_u32(0, "after", "u32", 0xC0FFEE);
    });

    u_archive_ptr in = reading(bytes);
    cphysics_shell* loaded = breakable(cphysics_shell::st_breakable, in.get(), 30);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(in->r_u32(0, "after"), 0xC0FFEEu) << "the record read to its end";
    EXPECT_EQ(roots_of(*loaded), roots);
    for (const cnxph_element* element : shell->elements)
        EXPECT_EQ(bones_of(*loaded->element_by_root_bone(element->root_bid())), bones_of(*element));
    EXPECT_FLOAT_EQ(loaded->element_by_root_bone(3)->get_break_impulse(), 4);

    // A plain shell reads the record and keeps its build.
    u_archive_ptr again = reading(bytes);
    // breakable() makes this call itself; here build() is called directly to get a plain shell.
    loading();
    cphysics_shell* plain = build(ragdoll("breakable_ragdoll", {0, 1, 0}), 0, 0, cphysics_shell::st_body, again.get());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->elements.size(), 1u);
    EXPECT_EQ(again->r_u32(0, "after"), 0xC0FFEEu);
}

TEST_F(shell_breaking, a_piece_gone_before_the_save_stays_gone_and_pieces_saved_asleep_sleep_after_the_load)
{
    cphysics_shell* shell = breakable();
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(shell->hit(wound_hit(2, 50)));
    // The neck and head fell under the level, say.
    shell->kill_element(3, true, false);
    ASSERT_EQ(shell->element_by_any_bone(4), nullptr);
    // Measured after the kill, so the loaded shell is compared with the mass of the surviving
    // pieces and not with that of the full ragdoll.
    const float kept_mass = shell->mass();
    const vfx::bytes bytes = saved([&](u_archive& out) { shell->save_dynamic(out); });

    u_archive_ptr in = reading(bytes);
    cphysics_shell* loaded = breakable(cphysics_shell::st_breakable, in.get(), 30);
    ASSERT_NE(loaded, nullptr);
    // The ragdoll is built with all 15 bones, and the record names neither 3 nor 4. The load has
    // to remove them, or they would stay attached to the root piece.
    EXPECT_EQ(roots_of(*loaded), (std::vector<u16>{0, 2, 5, 7}));
    EXPECT_EQ(loaded->element_by_any_bone(3), nullptr);
    EXPECT_EQ(loaded->element_by_any_bone(4), nullptr);
    EXPECT_EQ(bones_of(*loaded->element_by_root_bone(0)), (std::vector<u16>{0, 1, 9, 10, 11, 12, 13, 14}));
    EXPECT_NEAR(loaded->mass(), kept_mass, kept_mass * 1e-3f);
    for (const cnxph_element* element : loaded->elements)
        EXPECT_FALSE(element->is_nx_awake()) << "saved asleep, piece " << element->root_bid();
}

TEST_F(shell_breaking, a_kinematic_element_is_saved_asleep_and_an_empty_shell_saves_no_elements)
{
    cphysics_shell* shell = breakable();
    ASSERT_NE(shell, nullptr);
    shell->kinematic(true);
    vfx::bytes bytes = saved([&](u_archive& out) { shell->save_dynamic(out); });
    cphysics_shell::deffered_loading_data* data = nullptr;
    {
        // Scoped so that this archive is gone before `bytes` is assigned anew below.
        u_archive_ptr in = reading(bytes);
        shell->load_dynamic(*in->do_r_section(0, "physics_shell"), 30, data);
    }
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->elements.size(), 1u);
    EXPECT_FALSE(data->elements[0].nx_awake);
    EXPECT_EQ(data->elements[0].bones.size(), 15u);
    delete data;
    // load_dynamic() reports through this reference. Left at the deleted record, it would be a
    // dangling pointer, and the null check after the second load would prove nothing.
    data = nullptr;

    shell->destruct();
    bytes = saved([&](u_archive& out) { shell->save_dynamic(out); });
    u_archive_ptr in = reading(bytes);
    // An empty record is still a valid one: it gives data with no elements, unlike a rejected
    // record, which gives null.
    shell->load_dynamic(*in->do_r_section(0, "physics_shell"), 30, data);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->elements.empty());
    delete data;
}

} // namespace
