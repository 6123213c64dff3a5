// An attachment's parameter record without a level: the read order in both
// archive layouts saved back equal to the writer, the per-firearm queries
// by the firearm's key with their defaults, the lookups inside one record,
// and counts the data cannot hold.

#include <gtest/gtest.h>

#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "core/strings/u_identifier.h"
#include "game/weapons/attachments/weapon_item_params.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "game_data/weapon_data_writer.h"

namespace attachment_params_test {

// All ones is what an empty key loads as, so the same value serves as the expected id of a keyless
// record and as a key to ask for that must find nothing.
constexpr u32 no_key = 0xFFFFFFFF;

u32 key_of(const char* text) { return u_identifier(text).value(); }

// The values stand apart from the defaults a query gives for a foreign key, so a lookup that
// misses cannot look like a hit: need_echo is false where the default is true, and the sound type
// is 7 where the default is 0xFFFFFFFF.
vfx::attachment_firearm_fields abzac_record()
{
    vfx::attachment_firearm_fields firearm;
    firearm.weapon_sdata_key = "abzac";
    // Per state, a list of variants: animation, track and the number a query selects by. The
    // second idle variant has a track but no animation, so a lookup of variant 2 must give a null
    // animation and still a track name. Two variants for idle against one for aim decide
    // base_attach.
    firearm.weapon_motions = {
        {"idle", {{"idle_scope", "idle_track", 0xFFFF}, {"", "idle_laser_track", 2}}},
        {"aim", {{"aim_scope", "", 0xFFFF}}},
    };
    firearm.default_anim = {{"turn", "turn_aim", "turn_lh", 0xFFFF}, {"turn_2", "", "", 2}};
    firearm.snd_shoot_ai_type = 7;
    firearm.aim_track_accrue = 9;
    firearm.tuning[0] = 0.25f; // pressure_shot_drop
    firearm.tuning[8] = 4;     // after_shot_increase
    firearm.steam_particles = "steam";
    firearm.need_doubletap_particles = true;
    firearm.hud[3][0] = 0.5f;
    firearm.need_offset = true;
    firearm.need_echo = false;
    firearm.idle_motions = {"", "idle_long"};
    firearm.lock_shoot_track = "lock_track";
    firearm.left_hand = {{3, "lh_motion"}};
    return firearm;
}

vfx::attachment_record_fields scope_fields()
{
    vfx::attachment_record_fields fields;
    fields.attach_hud_loc = "loc_scope";
    fields.ui = {.id = 71, .description = "scope_desc"};
    fields.priority = 4;
    fields.kinds = {0, 2};
    vfx::attachment_firearm_fields second = abzac_record();
    // Same key as the record before it, told apart only by the sound type: a lookup must stop at
    // the first match and answer 7. If the last match won, the answer would be 99.
    second.snd_shoot_ai_type = 99;
    // Its key is left empty, so it loads with the invalid id and must stay out of reach of a
    // query, even one that asks for the invalid id.
    vfx::attachment_firearm_fields keyless;
    fields.modifiers = {abzac_record(), second, keyless};
    fields.shot_weights[2] = 0.75f;
    fields.magazine_size = 40;
    fields.max_bullets_in_burrel = 1;
    fields.flags[2] = true; // default_color
    fields.anim_mainspring_pos = "spring";
    fields.aim_track_accrue = 3;
    fields.aim_track_falloff = 5;
    return fields;
}

struct loaded_record {
    weapon_item_static_params params;
    // Starts as failed, with an unread count no complete load leaves, so a record that load()
    // never reached does not pass for a good one.
    bool failed = true;
    s32 unread = -1;
};

// The version is taken from the archive first because the record's own load expects it as an
// argument. The unread count is read last, when a skipped or misread field would show. The same
// loaded_record may be filled twice, so a load has to replace what the previous one left, such as
// the list of kinds.
void load(loaded_record& out, const vfx::bytes& data)
{
    u_archive_ptr in = create_u_archive_stream(support::owning_reader(data.data(), data.size()));
    out.params.load(*in, in->r_u16(0, "version"));
    out.failed = in->failed();
    out.unread = in->unread();
}

vfx::bytes saved(const weapon_item_static_params& params, u8 options)
{
    return vfx::archive_bytes(options, [&](u_archive& out) {
        // save() does not write the version, so it goes in front here; it has to equal the one the
        // writer puts there, or the byte comparison with the writer's data breaks at the start.
        out.w_u16(0, "version", "u16", 1);
        params.save(out);
    });
}

TEST(attachment_params, the_record_reads_in_file_order_and_saves_back_in_both_layouts)
{
    for (u8 options : {u8(0), u8(1)}) {
        const vfx::bytes data = vfx::attachment_static_record(scope_fields(), options);
        loaded_record r;
        load(r, data);
        const weapon_item_static_params& p = r.params;
        ASSERT_FALSE(r.failed) << int(options);
        EXPECT_EQ(r.unread, 0) << "every field read";
        EXPECT_EQ(p.attach_hud_loc, str_shared("loc_scope"));
        EXPECT_EQ(p.ui.ui_type, 71u) << "the screen part before the kinds";
        EXPECT_EQ(p.ui.description, str_shared("scope_desc"));
        EXPECT_EQ(p.kinds.priority, 4);
        ASSERT_EQ(p.kinds.id.size(), 2u);
        EXPECT_EQ(p.kinds.id[1], 2u) << "two 16-bit kinds widened, in file order";
        EXPECT_EQ(p.single_kind(), 0xFFFFu);
        ASSERT_EQ(p.modifiers.size(), 3u);
        EXPECT_EQ(p.modifiers[0].lookup_id, key_of("abzac"));
        EXPECT_EQ(p.modifiers[2].lookup_id, no_key) << "an empty key is the invalid id";
        EXPECT_EQ(p.shot_weight, 0.75f);
        EXPECT_EQ(p.magazine_size, 40u);
        EXPECT_EQ(p.max_bullets_in_burrel, 1);
        EXPECT_TRUE(p.default_color);
        EXPECT_FALSE(p.not_for_sale);
        EXPECT_EQ(p.anim_mainspring_pos, str_shared("spring"));
        // Comparing all bytes covers the fields no line above looks at, such as the tuning values
        // and the left-hand motions, and the order they are written in.
        EXPECT_EQ(saved(p, options), data) << int(options);
    }
}

TEST(attachment_params, a_record_of_one_kind_has_that_single_kind)
{
    vfx::attachment_record_fields fields = scope_fields();
    fields.kinds = {2};
    loaded_record r;
    load(r, vfx::attachment_static_record(fields));
    EXPECT_EQ(r.params.single_kind(), 2u);
    fields.kinds = {};
    load(r, vfx::attachment_static_record(fields));
    EXPECT_EQ(r.params.single_kind(), 0xFFFFu);
}

TEST(attachment_params, queries_answer_the_firearms_record_and_the_defaults_for_any_other_key)
{
    vfx::attachment_record_fields none = scope_fields();
    none.modifiers = {};
    loaded_record empty, scope;
    load(empty, vfx::attachment_static_record(none));
    load(scope, vfx::attachment_static_record(scope_fields()));
    const u32 abzac = key_of("abzac");
    const str_shared idle("idle"), aim("aim");

    // The invalid id is asked for as well, because the scope record does hold a modifier with that
    // id: a plain comparison of ids would find it, so the lookup has to turn the invalid id away.
    for (const u32 other : {key_of("revolver"), no_key}) {
        for (const weapon_item_static_params* p : {&empty.params, &scope.params}) {
            EXPECT_EQ(p->current_modifier(other), nullptr);
            EXPECT_EQ(p->pressure_shot_drop(other), -1.0f);
            EXPECT_EQ(p->after_shot_increase(other), -1.0f);
            EXPECT_TRUE(p->need_echo(other));
            EXPECT_TRUE(p->can_long_idle(other));
            EXPECT_FALSE(p->need_offset(other));
            EXPECT_EQ(p->get_shot_sound_ai_type(other), 0xFFFFFFFFu);
            EXPECT_EQ(p->offset(other).c.x, 0.0f);
            // An identity would have 1 in i.x; the 0 tells the two apart, which c.x alone cannot.
            EXPECT_EQ(p->offset(other).i.x, 0.0f) << "the zero matrix";
            EXPECT_EQ(p->steam_particles(other), str_shared::empty);
            EXPECT_EQ(p->doubletap_particles(other), nullptr);
            EXPECT_EQ(p->long_idle(other), nullptr);
            EXPECT_EQ(p->state2_anim(other, idle, 0xFFFF), nullptr);
            EXPECT_EQ(p->state2_track(other, idle, 2), str_shared::empty);
            EXPECT_FALSE(p->base_attach(other, idle));
            EXPECT_FALSE(p->base_attach_default(other));
            EXPECT_EQ(p->hturn_name(other, 0xFFFF), str_shared::empty);
            EXPECT_EQ(p->left_hand(other, 3), nullptr);
            EXPECT_EQ(p->get_shot_sound(other), nullptr);
        }
    }

    const weapon_item_static_params& p = scope.params;
    EXPECT_EQ(p.get_shot_sound_ai_type(abzac), 7u) << "the first record of a key wins";
    EXPECT_EQ(p.pressure_shot_drop(abzac), 0.25f);
    EXPECT_EQ(p.after_shot_increase(abzac), 4.0f);
    EXPECT_EQ(p.spin_sens(abzac), 0.0f);
    EXPECT_FALSE(p.need_echo(abzac));
    EXPECT_TRUE(p.need_offset(abzac));
    EXPECT_EQ(p.offset(abzac).c.x, 0.5f);
    EXPECT_EQ(p.steam_particles(abzac), str_shared("steam"));
    EXPECT_EQ(p.lock_shoot_track(abzac), str_shared("lock_track"));
    EXPECT_NE(p.doubletap_particles(abzac), nullptr);
    EXPECT_EQ(p.jump_idle(abzac), nullptr) << "an empty name is no set";
    ASSERT_NE(p.long_idle(abzac), nullptr);
    EXPECT_EQ(p.long_idle(abzac)->name, str_shared("idle_long"));
    EXPECT_EQ(p.get_shot_sound(abzac), nullptr) << "an unnamed sound is none";

    ASSERT_NE(p.state2_anim(abzac, idle, 0xFFFF), nullptr);
    EXPECT_EQ(p.state2_anim(abzac, idle, 0xFFFF)->name, str_shared("idle_scope"));
    EXPECT_EQ(p.state2_anim(abzac, idle, 2), nullptr) << "an empty animation answers none";
    EXPECT_EQ(p.state2_track(abzac, idle, 2), str_shared("idle_laser_track")) << "while its track is answered";
    EXPECT_EQ(p.state2_track(abzac, aim, 0xFFFF).size(), 0u);
    EXPECT_EQ(p.state2_anim(abzac, str_shared("reload"), 0xFFFF), nullptr);
    EXPECT_TRUE(p.base_attach(abzac, idle)) << "two variants";
    EXPECT_FALSE(p.base_attach(abzac, aim)) << "one variant";
    EXPECT_TRUE(p.base_attach_default(abzac));
    EXPECT_EQ(p.hturn_aim_name(abzac, 0xFFFF), str_shared("turn_aim"));
    EXPECT_EQ(p.hturn_name(abzac, 2), str_shared("turn_2"));
    EXPECT_EQ(p.hturn_lh_name(abzac, 5), str_shared::empty);
    ASSERT_NE(p.left_hand(abzac, 3), nullptr);
    EXPECT_EQ(p.left_hand(abzac, 3)->motions.name, str_shared("lh_motion"));
    EXPECT_EQ(p.left_hand(abzac, 4), nullptr);

    EXPECT_EQ(p.modifiers[0].aim_track_accrue, 9.0f);
    EXPECT_EQ(p.aim_track_accrue(), 3.0f) << "the attachment-wide value, not the record's";
    EXPECT_EQ(p.aim_track_falloff(), 5.0f);
}

// A count the data cannot hold: the archive refuses one that exceeds its
// bytes (and fails, so every later field keeps its default); the record
// refuses one below that whose records could not fit either, reads none of
// them and goes on. Nothing crashes, a "!" line says which.
TEST(attachment_params, counts_beyond_the_data_are_refused_with_a_line)
{
    const u8 chunked = 0, in_place = 0x10;
    // A tenth of the whole size is a count that passes a check against the number of bytes, yet
    // leaves about ten bytes for a record, far too few. With 1000 bytes, for example, 100 records
    // would be claimed.
    const u32 in_place_size = u32(vfx::attachment_static_record(scope_fields(), in_place).size());
    struct count_case {
        u8 options;
        // Wide enough to keep 0xFFFFFFFF a positive count; in an s32 it would become -1.
        s64 claimed;
        const char* line;
        bool fails;
    };
    const count_case cases[] = {
        {chunked, 100, "\"modifiers\" records", false},
        {chunked, 1'000'000, "an array claims", true},
        {chunked, 0xFFFFFFFF, "an array claims", true},
        {in_place, in_place_size / 10, "\"modifiers\" records", false},
    };
    for (const count_case& c : cases) {
        vfx::attachment_record_fields fields = scope_fields();
        fields.claimed_modifiers = c.claimed;
        support::log_capture log;
        loaded_record r;
        load(r, vfx::attachment_static_record(fields, c.options));
        EXPECT_TRUE(log.has(c.line)) << c.claimed;
        EXPECT_EQ(r.params.modifiers.size(), 0u) << c.claimed;
        EXPECT_EQ(r.params.attach_hud_loc, str_shared("loc_scope")) << "what was read stays";
        // The magazine size comes after the modifiers in the file. With 100 claimed the record
        // drops the list and still reads 40; with 1,000,000 the archive itself has failed, and the
        // field keeps its default of 0.
        if (c.options == chunked) {
            EXPECT_EQ(r.params.magazine_size, c.fails ? 0u : 40u) << c.claimed;
        }
    }
}

} // namespace attachment_params_test
