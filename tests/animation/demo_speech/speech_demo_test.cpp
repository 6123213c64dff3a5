// Speech in the real engine: a gameplay entity of the running demo level
// takes an instance of the demo model and speaks a line of the demo actor
// through its facial control, as an effect's speech does. The engine's
// frames move its face (it stands within 15 m of the camera), the speech
// sound follows its "loc_speech", the end callback runs once, on the game
// thread, after the sound has ended; and the entity's saved state, taken
// mid-speech, brings the sound back at its play position and the event at
// its saved place. A level script's play-sound action makes the demo
// effect speak its line the same way, and its "finish" follows the
// speech's end.
//
// The process gets a sound manager of its own before the engine starts:
// it speaks in the demo language and gives every play a feedback that the
// test finishes by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

#include "../animation_fixtures.h"
#include "animation/face/fx_control.h"
#include "animation/manager/skeleton_manager_impl.h"
#include "animation/skeleton/cskeleton.h"
#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "level/level_writer.h"
#include "objects/base/uobject.h"
#include "objects/effects/uobject_effect.h"
#include "objects/entities/entities_core.h"
#include "objects/motion/play_motion.h"
#include "objects/vs/vs_core.h"
#include "level/script_writer.h"
#include "sound/sound_manager.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "support/speech_sounds.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/actions/vs_action_play_sound.h"
#include "vs_blocks/refs/entity_refs.h"

namespace {

support::speech_sounds* g_speaking = nullptr;

// No case reads a pixel: the frames draw the check configuration's.
bool write_content(const std::string& root)
{
    // Made before the engine starts, so that the engine's threads never see
    // g_sound change; it stays for the life of the process.
    static support::speech_sounds sounds;
    g_speaking = &sounds;
    return support::write_packed_demo_content(root) && support::write_check_config(root);
}

// Counts its calls and remembers the thread of the last.
struct end_marker {
    void ended()
    {
        ++calls;
        thread = std::this_thread::get_id();
    }
    int calls = 0;
    std::thread::id thread;
};

class speech_demo : public support::demo_engine<&write_content> {
protected:
    void start_level()
    {
        ASSERT_TRUE(support::start_demo_level(3)) << "the demo level did not start";
    }
};

// A block's level data as a reader of its own.
u_archive_ptr archive_of(const vfx::script_block& block)
{
    static vfx::bytes data;
    data = vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_block_fields(out, block); });
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

// One input counting the signals that reach it.
class heard : public vs::block {
public:
    void enumerate_input_pins(input_enumerator each) override { each(in, "in"); }
    void hear() { ++count; }
    vs::pin_input in{this, vs::on<&heard::hear>{}};
    int count = 0;
};

TEST_F(speech_demo, a_speaker_moves_its_face_and_ends_once_on_the_game_thread)
{
    start_level();
    uobject* speaker = g_entities->e_find(str_shared("demo_puppet")).get();
    ASSERT_NE(speaker, nullptr);
    ASSERT_TRUE(speaker->should_apply_fx()) << "a gameplay entity wants faces";
    speaker->model = new animation_test::demo_body_model;
    speaker->on_create_model();
    auto* instance = static_cast<cskeleton*>(speaker->skeleton());
    ASSERT_NE(instance, nullptr);
    // An animated-script entity runs the model's graph, which starts idling:
    // faces are added to the keys of the playing motions.
    ASSERT_NE(instance->is_scripted(), nullptr);
    ASSERT_TRUE(speaker->try_create_fx()) << "the demo actor of the demo language";
    fx_control& fx = *instance->fx_player();
    speaker->apply_update_type();

    // Near the camera: the speaker is brought to it.
    const _vector eye = engine.camera().position;
    speaker->xform.c = {eye.x + 1, eye.y, eye.z + 1, 1};

    // In frames of 33 ms: the face moves and the event runs out in game
    // time, a second and more of it.
    const support::fixed_frame_time steps(33);
    end_marker marker;
    const serializable_callback on_end = serializable_callback::bind<&end_marker::ended>(&marker, 0);
    usound::sound asked;
    str_shared resolved("demo_speech\\hello");
    usound::sound* spoken = fx.play(asked, speaker->voice(), resolved, 1.0f, 0.0f, 0, 5, {}, on_end, 1, 0, 0);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(g_speaking->last.delay, 250u) << "hello leads its sound by 0.25 s";
    const u16 head = instance->model->skeleton->attp_id(str_shared("head"));

    // Frames until the head has turned away from its rest in a computed
    // update: the facial keys reached the bones.
    ASSERT_TRUE(support::frames_until(
        [&] {
            g_entities->wait_for_ser();
            const matrix_43T& m = instance->bones()[head].model;
            return fx.bone(head).weight > 0 && std::fabs(fx.bone(head).rotation.x) > 0.05f &&
                   instance->control()->fx_frame != 0 && std::fabs(m.m[1][2]) > 0.01f;
        },
        20000))
        << "the face did not move: weight " << fx.bone(head).weight << ", frame " << instance->control()->fx_frame
        << ", centre " << speaker->center().x << " " << speaker->center().y << " " << speaker->center().z
        << ", eye " << engine.camera().position.x << " " << engine.camera().position.y << " "
        << engine.camera().position.z;

    // The sound sits at the speaker's loc_speech.
    g_entities->wait_for_ser();
    const matrix_43T loc = instance->attp_transform(fx.speech_locator(), 1);
    const _matrix& at = speaker->xform;
    const float wx = loc.m[0][3] * at.i.x + loc.m[1][3] * at.j.x + loc.m[2][3] * at.k.x + at.c.x;
    const float wy = loc.m[0][3] * at.i.y + loc.m[1][3] * at.j.y + loc.m[2][3] * at.k.y + at.c.y;
    fx.process_sound_pos();
    EXPECT_NEAR(spoken->feedback->position().x, wx, 1e-3f);
    EXPECT_NEAR(spoken->feedback->position().y, wy, 1e-3f);

    // A save mid-speech: the entity's state, then the speech stopped and
    // the state read back.
    spoken->feedback->times(0.4f, 2.0f);
    ASSERT_NE(fx.event(), fx_control::no_event) << "the event still runs";
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, 0x34);
        speaker->save_active(*out);
    }
    fx.stop(0.0f);
    EXPECT_EQ(fx.event(), fx_control::no_event);
    {
        u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(storage->begin(), s32(storage->size()))));
        speaker->load_active(*in, 30);
        EXPECT_FALSE(in->failed());
    }
    EXPECT_NE(fx.event(), fx_control::no_event) << "the event is back";
    EXPECT_EQ(g_speaking->last.start_offset, 400000u) << "the sound at its play position";
    ASSERT_TRUE(fx.sound()->live());

    // The test's marker is no target a save can name: its callback comes
    // back empty and is given again, as the effect does on resuming.
    fx.assign_callbacks({}, on_end);

    // The sound ends; the event runs out; on_end runs once, on the game's
    // thread: where the game's own frame callbacks run (the probe).
    fx.sound()->feedback->finish();
    ASSERT_TRUE(support::frames_until([&] { return marker.calls > 0; }, 20000)) << "on_end never ran";
    end_marker probe;
    g_game->frame_callbacks.add(serializable_callback::bind<&end_marker::ended>(&probe, 0));
    ASSERT_TRUE(support::frames_until([&] { return probe.calls > 0; }, 20000));
    support::frames(5);
    EXPECT_EQ(marker.calls, 1);
    EXPECT_EQ(marker.thread, probe.thread);
    EXPECT_FALSE(fx.is_playing(nullptr));

    speaker->on_delete_model();
    speaker->apply_update_type();
    support::frames(2);
}

// A play-sound action of a level script aimed at the demo effect, speech
// on (as a new block has it): the effect speaks the line through its
// facial control, and the action's "finish" comes once the speech ended.
TEST_F(speech_demo, a_play_sound_action_makes_the_demo_effect_speak)
{
    start_level();
    uobject* found = g_entities->e_find(str_shared("demo_effect")).get();
    ASSERT_NE(found, nullptr);
    uobject_effect* effect = found->dcast_uobject_effect();
    ASSERT_NE(effect, nullptr);

    vs::core graph;
    auto* action = new vs::action_play_sound;
    action->load_dynamic(*archive_of(vfx::play_sound_block({"demo_speech\\hello"})), 20);
    auto* target = new vs::entity_ref;
    auto* finished = new heard;
    for (vs::block* item : {static_cast<vs::block*>(action), static_cast<vs::block*>(target),
                            static_cast<vs::block*>(finished)}) {
        ASSERT_TRUE(graph.add_block(item));
        item->parent(&graph);
    }
    target->e_set_target(vfx::demo_effect_id);
    vs::input_pins inputs;
    vs::collect_inputs(*target, inputs);
    ASSERT_FALSE(inputs.empty());
    ASSERT_TRUE(action->target.link(inputs[0]));
    ASSERT_TRUE(action->finish.link(&finished->in));
    graph.unlink_flag();
    graph.link(0u);

    // In frames of 33 ms: the speech's event runs out in a second of game
    // time.
    const support::fixed_frame_time steps(33);
    const int plays = g_speaking->plays;
    action->activate();
    ASSERT_EQ(g_speaking->plays, plays + 1);
    EXPECT_EQ(g_speaking->last.delay, 250u) << "hello leads its sound by 0.25 s: the facial control played it";
    ASSERT_EQ(effect->vs_sounds.size(), 1u);
    EXPECT_TRUE(effect->vs_sounds[0].fx);
    auto* instance = static_cast<cskeleton*>(effect->skeleton());
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance->fx_player(), nullptr);
    EXPECT_NE(instance->fx_player()->event(), fx_control::no_event);

    instance->fx_player()->sound()->feedback->finish();
    ASSERT_TRUE(support::frames_until([&] { return finished->count > 0; }, 20000)) << "\"finish\" never came";
    support::frames(3);
    EXPECT_EQ(finished->count, 1);
    graph.unload();
}

} // namespace
