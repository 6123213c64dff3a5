// The skeleton manager over packed content: registries and their flags,
// skeleton instances with presets and voices, the purges and their leak
// lines, hit-factor presets, and motions loaded when they are needed.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "animation/animation_fixtures.h"
#include "animation/manager/skeleton_manager_impl.h"
#include "animation/motion/motion.h"
#include "animation/skeleton/skeleton.h"
#include "models/model_writer.h"
#include "support/log_capture.h"
#include "uRender/models/load_params.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using support::log_capture;

// Models made here differ only in their skeleton, so "a", "b", "c" and the oversized "big" share
// one preset name and one voice, and a difference between them in a test comes from the skeleton
// or the flags.
vfx::model_file chain_model(const char* skeleton)
{
    vfx::model_file file;
    file.skeleton_name = std::string(skeleton) + ".skeleton";
    file.physics_models = {"phys"};
    file.hit_preset = "armour";
    file.voice = "gruff";
    return file;
}

// Models "a" and "b" on the skeleton "chain" (41 bones) and "c" on the
// skeleton of its own file; the presets "armour" (bones 3 and 40),
// "nothing" (no bone of the skeleton) and "other" live in config.bin, as
// they do for the whole binary (the engine reads config.bin once).
class skeleton_registry : public animation_test::packed_content {
protected:
    skeleton_registry()
    {
        vfx::skeleton_file chain;
        // Bones are named b0 to b40, so "b40" in the preset below is the last valid bone and
        // checks the upper end of the range.
        chain.bones = vfx::bone_chain(41);
        vfx::chunk_file config;
        // A preset is stored in a chunk whose id is derived from its name, and its records name
        // bones as text. They are matched to bone numbers only against a skeleton, which is why a
        // preset can exist in the file and still be unusable.
        config.chunk(vfx::hit_preset_chunk_id("armour"), vfx::hit_preset_bytes("chain", {{"b3", 2.0f}, {"b40", 0.5f}}))
            .chunk(vfx::hit_preset_chunk_id("nothing"), vfx::hit_preset_bytes("chain", {{"nose", 2.0f}}))
            .chunk(vfx::hit_preset_chunk_id("other"),
                   vfx::hit_preset_bytes("chain", {{"b1", 3.0f}, {"b3", 9.0f}, {"b1", 5.0f}}));
        // "c.skeleton.bin" has the same bytes as "chain.skeleton.bin". Skeletons are registered by
        // name and not by content, so loading both gives two entries.
        pack({{"content\\meshes\\chain.skeleton.bin", vfx::skeleton_bytes(chain)},
              {"content\\meshes\\a.model", vfx::model_bytes(chain_model("chain"))},
              {"content\\meshes\\b.model", vfx::model_bytes(chain_model("chain"))},
              {"content\\meshes\\c.model", vfx::model_bytes(chain_model("c"))},
              {"content\\meshes\\c.skeleton.bin", vfx::skeleton_bytes(chain)},
              {"content\\config.bin", config.get()}});
        // The manager is shared with the other tests of the binary. Emptying it here lets the
        // tests compare the sizes of its registries with exact numbers.
        manager.clean(true);
    }
    ~skeleton_registry() override { manager.clean(true); }

    skeleton_manager_impl& manager = skeletons();
    // An empty reader makes the manager find the file by its name. A test that passes a filled
    // reader supplies the bytes of the model itself.
    const gtl::intrusive_ptr<vfs::ireader> no_reader;
};

TEST_F(skeleton_registry, share_a_model_by_name_with_flag_1)
{
    const auto first = manager.create_model_def(str_shared("a"), no_reader, 1);
    const auto second = manager.create_model_def(str_shared("a"), no_reader, 1);
    const auto other = manager.create_model_def(str_shared("b"), no_reader, 1);
    // Trace: the first call registers "a", the second finds it, and "b" adds a second model that
    // finds the skeleton "chain" already registered. That leaves two models, one skeleton and two
    // model names under it.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->skeleton, other->skeleton) << "one registered skeleton";
    ASSERT_EQ(manager.skeletons().size(), 1u);
    EXPECT_EQ(manager.skeletons()[0].second.model_names.size(), 2u) << "each model held once";
    EXPECT_EQ(manager.models().size(), 2u);
}

TEST_F(skeleton_registry, read_again_and_replace_with_flag_5_and_keep_private_copies_with_0)
{
    const auto first = manager.create_model_def(str_shared("a"), no_reader, 1);
    // Flag 5 is flag 1 with 4 added: the file is read again and the new model takes the registry's
    // place of the old one. The old model stays valid for whoever holds it, so two models named
    // "a" exist here at once.
    const auto again = manager.create_model_def(str_shared("a"), no_reader, 5);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(first, again);
    ASSERT_EQ(manager.models().size(), 1u);
    EXPECT_EQ(manager.models()[0], again);
    // With flag 0 neither the model nor its skeleton "c" is registered, so both counts stay at
    // one.
    const auto mine = manager.create_model_def(str_shared("c"), no_reader, 0);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(manager.models().size(), 1u);
    EXPECT_EQ(manager.skeletons().size(), 1u);
}

TEST_F(skeleton_registry, purge_what_only_it_holds_and_report_the_rest)
{
    // The handle keeps "a" in use, while the result for "c" is dropped at once, which leaves the
    // registry as its last holder.
    const auto held = manager.create_model_def(str_shared("a"), no_reader, 1);
    (void)manager.create_model_def(str_shared("c"), no_reader, 1);
    log_capture log;
    // One call has to remove both the model "c" and its skeleton. The model holds the skeleton, so
    // the models must be purged first; in the other order the skeleton would still look used and
    // stay behind.
    manager.clean_unused();
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(manager.models().size(), 1u);
    EXPECT_EQ(manager.skeletons().size(), 1u) << "c's skeleton went with c";
    manager.clean(false);
    // The number is the reference count: the registry's own and the one of the local handle. A
    // clean without force reports such an entry and keeps it, as the last check of this test
    // shows.
    EXPECT_TRUE(log.has("model leaked: a : 2"));
    EXPECT_TRUE(log.has("skeleton leaked: chain : 2")) << "held by the registry and the model";
    EXPECT_EQ(manager.models()[0], held);
}

TEST_F(skeleton_registry, report_nothing_when_nothing_is_held)
{
    (void)manager.create_model_def(str_shared("a"), no_reader, 1);
    log_capture log;
    manager.clean(false);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(manager.models().size(), 0u);
    EXPECT_EQ(manager.skeletons().size(), 0u);
}

TEST_F(skeleton_registry, make_controls_with_the_models_preset_and_voice)
{
    uskeleton::control_params params;
    uskeleton::skeleton* control = manager.create_control(str_shared("a"), no_reader, &params);
    ASSERT_NE(control, nullptr);
    EXPECT_STREQ(control->voice().c_str(), "gruff");
    // Bones 3 and 40 are in the preset. Bone 4 is not, and 200 lies past the 41 bones of the
    // skeleton; both get the neutral factor 1 and no read outside the table.
    EXPECT_FLOAT_EQ(control->bone_hit_factor(3), 2.0f);
    EXPECT_FLOAT_EQ(control->bone_hit_factor(40), 0.5f);
    EXPECT_FLOAT_EQ(control->bone_hit_factor(4), 1.0f);
    EXPECT_FLOAT_EQ(control->bone_hit_factor(200), 1.0f);
    EXPECT_EQ(control->root_bone(), 0);
    // The pointer is taken by reference and set to null. The clean after it would report the model
    // as leaked if the instance still held it.
    manager.destroy_control(control);
    EXPECT_EQ(control, nullptr);
    log_capture log;
    manager.clean(false);
    EXPECT_TRUE(log.lines().empty()) << "the instance released its model";
}

TEST_F(skeleton_registry, let_preset_links_override_the_names)
{
    urender::tpreset first;
    first.hit_preset = str_shared("other");
    first.voice = str_shared("first_voice");
    urender::tpreset second;
    second.voice = str_shared("second_voice");
    urender::tpreset_link link;
    // Two records feed one set of parameters, with the modificator applied after the preset. It
    // sets a voice, which replaces the first one, but no hit preset, so "other" from the first
    // record stays.
    link.preset = &first;
    link.modificator = &second;
    urender::load_params load;
    load.link = &link;
    const uskeleton::control_params params = urender::control_params_of(load);
    uskeleton::skeleton* control = manager.create_control(str_shared("a"), no_reader, &params);
    ASSERT_NE(control, nullptr);
    EXPECT_STREQ(control->voice().c_str(), "second_voice");
    // "other" lists b1 twice, with 3 and then 5, and the later record wins.
    EXPECT_FLOAT_EQ(control->bone_hit_factor(1), 5.0f) << "the first record's preset, the last record of b1";
    EXPECT_FLOAT_EQ(control->bone_hit_factor(3), 9.0f);
    manager.destroy_control(control);
}

TEST_F(skeleton_registry, log_models_they_cannot_create)
{
    log_capture log;
    uskeleton::control_params params;
    EXPECT_EQ(manager.create_control(str_shared("missing"), no_reader, &params), nullptr);
    EXPECT_TRUE(log.has("Can't create model: missing"));

    // An instance animates at most 128 bones.
    vfx::skeleton_file big;
    // 129 is one bone over the limit, the smallest size that has to be refused.
    big.bones = vfx::bone_chain(129);
    vfx::model_file file = chain_model("big");
    file.embedded_skeleton = vfx::skeleton_bytes(big);
    const vfx::bytes data = vfx::model_bytes(file);
    // "big" is in no packed file. Its bytes come through this reader, with the skeleton embedded
    // in the model, so the bone count is what stops it. Two lines are logged: the reason, then the
    // general failure.
    const gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(data.data(), s32(data.size())));
    EXPECT_EQ(manager.create_control(str_shared("big"), reader, &params), nullptr);
    EXPECT_TRUE(log.has("! model 'big': its skeleton has 129 bones"));
    EXPECT_TRUE(log.has("Can't create model: big"));
}

TEST_F(skeleton_registry, share_hit_presets_and_refuse_unusable_ones)
{
    const auto skeleton = manager.create_skeleton_def(str_shared("chain"), no_reader, 1);
    ASSERT_NE(skeleton, nullptr);
    const auto preset = manager.create_hit_preset(str_shared("armour"), skeleton);
    ASSERT_NE(preset, nullptr);
    // The second request has to return the registered object, which the comparison of the two
    // handles shows.
    EXPECT_EQ(manager.create_hit_preset(str_shared("armour"), skeleton), preset);
    ASSERT_EQ(preset->factors.size(), 2u);
    EXPECT_TRUE(preset->bones.test(3) && preset->bones.test(40));
    EXPECT_STREQ(preset->skeleton_ref.c_str(), "chain");
    EXPECT_EQ(manager.create_hit_preset(str_shared(""), skeleton), nullptr);
    // "nothing" has a chunk, but its one bone is not in the skeleton; "absent" has no chunk at
    // all. Both end in a null result and the same line, and neither enters the registry, whose
    // size stays at one.
    for (const char* name : {"nothing", "absent"}) {
        log_capture log;
        EXPECT_EQ(manager.create_hit_preset(str_shared(name), skeleton), nullptr);
        EXPECT_TRUE(log.has(("!G Can't load hit factors preset: '" + std::string(name) + "'").c_str()));
    }
    EXPECT_EQ(manager.hit_presets().size(), 1u);
    log_capture log;
    manager.clean(false);
    EXPECT_TRUE(log.has("hit_preset leaked: armour : 2"));
}

TEST_F(skeleton_registry, read_back_the_presets_they_save)
{
    const auto skeleton = manager.create_skeleton_def(str_shared("chain"), no_reader, 1);
    const auto preset = manager.create_hit_preset(str_shared("armour"), skeleton);
    ASSERT_NE(preset, nullptr);
    // The preset is written and read once for each option byte, so saving and loading must agree
    // on the layout under both. The copy is loaded under another name and has to give the same
    // bones and factors.
    for (u8 options : {u8(0), u8(1)}) {
        SCOPED_TRACE(int(options));
        const vfx::bytes data = vfx::archive_bytes(options, [&](u_archive& out) { preset->save(out, *skeleton); });
        gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(data.data(), s32(data.size())));
        archive_ptr in = create_archive_stream(reader);
        uskeleton::hit_preset copy;
        copy.load(in.get(), *skeleton, str_shared("copy"));
        EXPECT_TRUE(copy.bones == preset->bones);
        ASSERT_EQ(copy.factors.size(), 2u);
        EXPECT_FLOAT_EQ(copy.factor(40), 0.5f);
    }
}

TEST_F(skeleton_registry, hand_out_blend_records_from_their_pool)
{
    std::vector<uskeleton::blend*> taken;
    // The 300 records are held at the same time before the first is returned, so the pool has to
    // supply that many at once. Each must arrive with its motion set to 0xFFFF, the state of a
    // record that plays nothing yet.
    for (int i = 0; i < 300; ++i) {
        taken.push_back(manager.blend_create());
        ASSERT_NE(taken.back(), nullptr);
        EXPECT_EQ(taken.back()->motion, 0xFFFF);
    }
    // The pool belongs to the shared manager, so the records go back to it and do not stay taken
    // for later tests.
    for (uskeleton::blend* b : taken)
        manager.blend_destroy(b);
}

TEST_F(skeleton_registry, share_sequences_until_the_next_disconnect)
{
    const auto model = manager.create_model_def(str_shared("a"), no_reader, 1);
    ASSERT_NE(model, nullptr);
    const auto shared = manager.create_sequence_def(str_shared("a"), model, true);
    ASSERT_NE(shared, nullptr) << "a missing file still gives a description";
    EXPECT_STREQ(shared->name.c_str(), "a");
    EXPECT_EQ(manager.create_sequence_def(str_shared("a"), model, true), shared);
    // With false the registry is neither searched nor added to: a separate object comes back and
    // the count stays at one. The leak line below therefore counts two holders, the registry and
    // the handle "shared".
    const auto own = manager.create_sequence_def(str_shared("a"), model, false);
    EXPECT_NE(own, shared) << "not looked up";
    EXPECT_EQ(manager.sequences().size(), 1u);

    log_capture log;
    manager.clean(false);
    EXPECT_TRUE(log.has("sequence leaked: a : 2"));
    EXPECT_EQ(manager.sequences().size(), 1u) << "a held one stays";
    // Unlike a clean, a disconnect empties the registry even of held entries. The object itself
    // lives on with one reference, so a sequence requested afterwards is a new one.
    manager.on_disconnect();
    EXPECT_EQ(manager.sequences().size(), 0u) << "held or not";
    EXPECT_EQ(shared->ref_count(), 1) << "the holder keeps its own";
}

TEST_F(skeleton_registry, make_no_facial_actor_without_its_file)
{
    const auto model = manager.create_model_def(str_shared("a"), no_reader, 1);
    ASSERT_NE(model, nullptr);
    // The name is set on the skeleton itself, so both the direct request and on_map have an actor
    // to look for. With no file behind it, neither may leave an empty entry in the registry.
    model->skeleton->facefx = str_shared("nobody");
    log_capture log;
    EXPECT_EQ(manager.create_fx_def(str_shared("nobody"), model->skeleton, true), nullptr);
    EXPECT_TRUE(manager.fx_actors().empty());
    manager.on_map();
    EXPECT_TRUE(manager.fx_actors().empty());
    // The flag is a one-time signal: the manager acts on it in on_disconnect and clears it.
    engine.speech_language_changed = true;
    manager.on_disconnect();
    EXPECT_FALSE(engine.speech_language_changed) << "the manager took the change";
}

class unexpected_motions : public animation_test::packed_demo {
protected:
    unexpected_motions() { skeletons().clean(true); }
    // A derived destructor runs before that of its base, so the manager is emptied while the
    // packed demo is still in place.
    ~unexpected_motions() override { skeletons().clean(true); }
};

TEST_F(unexpected_motions, load_once_however_many_threads_ask)
{
    const gtl::intrusive_ptr<vfs::ireader> none;
    auto model = skeletons().create_model_def(str_shared("demo_body"), none, 1);
    ASSERT_NE(model, nullptr);
    uskeleton::skeleton_value& skeleton = *model->skeleton;
    ASSERT_NE(skeleton.motions, nullptr);
    const uskeleton::motion_id walk = skeleton.motions->find(str_shared("walk"));
    ASSERT_NE(walk, uskeleton::no_id);
    std::atomic<uskeleton::motion*> seen[4] = {};
    std::vector<std::thread> threads;
    // The lambda captures the element that slot refers to and not the loop variable, so each
    // thread writes its own array entry even after the loop has moved on. The joins come before
    // the reads.
    for (auto& slot : seen)
        threads.emplace_back([&] { slot = resident_motion(skeleton, walk); });
    for (std::thread& t : threads)
        t.join();
    ASSERT_NE(seen[0].load(), nullptr);
    // Four threads may find the slot empty together, yet all of them must get the same motion, and
    // it must be the one left in the slot. A second load would show up as a different pointer.
    for (auto& slot : seen)
        EXPECT_EQ(slot.load(), seen[0].load());
    EXPECT_EQ(skeleton.motions->motions[walk].first, seen[0].load());

    // A motion file of another bone set is refused and its slot stays empty.
    const uskeleton::motion_id idle = skeleton.motions->find(str_shared("idle"));
    const u32 crc = skeleton.motions->crc;
    // The crc is changed in the set and not in the file, so an intact file becomes one of another
    // bone set. It is put back at the end because the set is still in use by the registered
    // skeleton.
    skeleton.motions->crc = crc + 1;
    log_capture log;
    EXPECT_EQ(skeletons().load_unexpected_motion(skeleton.motions.get(), idle, &skeleton, 0), nullptr);
    EXPECT_TRUE(log.has("![ANI] Invalid bones crc"));
    EXPECT_EQ(skeleton.motions->motions[idle].first, nullptr);
    skeleton.motions->crc = crc;
}

// The demo's preset is read from its config.bin directly: the engine keeps
// the first config.bin it reads for the binary's life.
TEST_F(unexpected_motions, demo_model_names_the_demo_preset_which_loads)
{
    const gtl::intrusive_ptr<vfs::ireader> none;
    auto model = skeletons().create_model_def(str_shared("demo_body"), none, 1);
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model->hit_preset.c_str(), "demo");
    EXPECT_STREQ(model->voice.c_str(), "demo_voice");
    const gtl::intrusive_ptr<vfs::ireader> config = vfs::ropen("content\\config.bin");
    ASSERT_NE(config, nullptr);
    const gtl::intrusive_ptr<vfs::ireader> entry = config->chunk_open(vfx::hit_preset_chunk_id("demo"));
    ASSERT_NE(entry, nullptr);
    archive_ptr in = create_archive_stream(entry);
    uskeleton::hit_preset preset;
    preset.load(in.get(), *model->skeleton, model->hit_preset);
    // The factor is asked by bone number, so the name "head" is first turned into its number in
    // this skeleton.
    const u16 head = model->skeleton->attp_id(str_shared("head"));
    EXPECT_FLOAT_EQ(preset.factor(head), 4.0f);
}

} // namespace
