/*
 * The fixture points the global sound, game and callback-target pointers at its own members, so
 * effects and actions reach the doubles through those globals. A sound gets a definition in
 * create() and a feedback in play(); end() then queues its end callback, which runs only when
 * deliver() is called. Actions log their callbacks in one shared list that SetUp() empties. Saved
 * callbacks name an effect by id and an action by its position in the list, so a test has to
 * create actions in the same order to find them again. Time stands still between calls to
 * advance().
 */
#pragma once
// Test doubles around effect objects: a sound manager whose sounds end when
// a test says so and hand their end callbacks over like the sound system
// does, script sound actions that count their callbacks, a facial-animation
// player, a game whose callback list the test processes, a clock the test
// moves, and the callback targets that find effects and actions again after
// a load.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "animation/skeleton/fx.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "objects/base/object_doubles.h"
#include "objects/effects/uobject_effect.h"
#include "objects/spawning/uobject_t.h"
#include "objects/vs/vs_core.h"
#include "sound/sound_manager.h"
#include "support/recording_sound.h"
#include "support/default_services.h"
#include "support/level_doubles.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_fixture.h"
#include "vEdiroz/game/igame.h"

namespace effect_test {

// A playing sound: its stops are recorded; it ends when the test says so.
class test_feedback final : public usound::play_feedback {
public:
    using play_feedback::play_feedback;
    // The fade is recorded but not played out: the sound finishes at once. Nothing is added to the
    // pending end callbacks here; test_sounds::end() does that.
    void stop(float fade_seconds) override
    {
        stops.push_back(fade_seconds);
        finish();
    }
    std::vector<float> stops;
};

// Every name but "missing" has a definition; sounds last `length` seconds
// (per name, 2 s by default).
class test_sounds final : public support::recording_sound {
public:
    void create(usound::sound& sound, const str_shared& name) override
    {
        // The reset comes first, so a reused sound that is given the name "missing" does not keep
        // its earlier definition.
        sound = usound::sound();
        if (name == str_shared("missing"))
            return;
        auto& definition = definitions[name.c_str()];
        // The lookup above inserts a null entry for a new name. Later sounds of that name share
        // the definition made here.
        if (!definition) {
            definition = new usound::handle_def;
            definition->name = name;
        }
        sound.id = 1;
        sound.definition = definition.get();
    }
    void play(usound::sound& sound, const usound::play_params& params) override
    {
        // Recorded before the refusal below, so plays and names also count attempts that start
        // nothing. Their indices match each other, but not those of playing.
        plays.push_back(params);
        names.push_back(sound.name().c_str());
        if (refuse || !sound.definition.get())
            return;
        test_feedback* feedback = new test_feedback(params);
        const auto length = lengths.find(sound.name().c_str());
        // The offset is given in millionths: 500000 becomes 0.5, next to a default length of 2.0.
        feedback->times(float(params.start_offset) / 1000000.0f, length != lengths.end() ? length->second : 2.0f);
        sound.feedback = feedback;
        playing.push_back(feedback);
    }
    void remove_end_callback(const serializable_callback& callback) override
    {
        // erase() returns the entry after the removed one, so the iterator steps on only past
        // entries that stay. Equal callbacks all go, not just the first.
        for (auto at = pending.begin(); at != pending.end();)
            at = *at == callback ? pending.erase(at) : at + 1;
    }

    // The sound ends: its end callback waits for deliver().
    void end(usound::play_feedback& feedback)
    {
        feedback.finish();
        const serializable_callback callback = feedback.take_end_callback();
        if (!callback.empty())
            pending.push_back(callback);
    }
    void deliver()
    {
        // The list is moved out first because a callback may end, play or remove sounds and so
        // change pending during the loop. Callbacks queued meanwhile wait for the next deliver();
        // one removed meanwhile still runs, as it is already in due.
        const std::vector<serializable_callback> due = std::move(pending);
        pending.clear();
        for (const serializable_callback& callback : due)
            callback();
    }
    // Needs at least one started sound. It stays the latest one started even after it has ended,
    // since playing is never trimmed; the cast holds because play() adds only test_feedback
    // objects.
    test_feedback& last() { return static_cast<test_feedback&>(*playing.back()); }

    std::map<std::string, gtl::intrusive_ptr<usound::handle_def>> definitions;
    std::map<std::string, float> lengths;
    std::vector<usound::play_params> plays;
    std::vector<std::string> names;
    std::vector<usound::feedback_ref> playing;
    std::vector<serializable_callback> pending;
    // While true, play() records the call but attaches no feedback.
    bool refuse = false;
};

// Every callback call of the actions, in order, as "<action>:<start|end>".
inline std::vector<std::string>& heard()
{
    static std::vector<std::string> calls;
    return calls;
}

// A script sound action; the block is its own callback target.
class alignas(8) test_action final : public vs::block, public vs::iaction_play_sound {
public:
    test_action(const char* action_name, const char* sound_name, u8 importance_value = add_params::no_importance,
                u8 flags_value = 0)
        : name(action_name)
    {
        // Goes through the global, so the sound double must be installed before an action is
        // constructed; SetUp() does that.
        g_sound->create(sound, str_shared(sound_name));
        importance = importance_value;
        flags = flags_value;
    }

    void additional_params(add_params& out) const override
    {
        out = add_params();
        out.importance = importance;
        out.flags = flags;
        out.falloff = falloff;
        out.delay = delay;
    }
    const vs::block* action_block() const override { return this; }
    vs::iaction_play_sound* dcast_iaction_play_sound() override { return this; }

    void on_start() { heard().push_back(name + ":start"); }
    void on_end() { heard().push_back(name + ":end"); }
    // The block mark matches kind_block, under which register_actions() enters the same function.
    serializable_callback start_cb() { return serializable_callback::bind<&test_action::on_start>(this, serializable_callback::mark_block); }
    serializable_callback end_cb() { return serializable_callback::bind<&test_action::on_end>(this, serializable_callback::mark_block); }

    std::string name;
    u8 importance;
    u8 flags;
    u32 falloff = 0;
    u32 delay = 0;
};

// A facial-animation player that speaks through the sound manager.
class test_fx final : public uskeleton::fx {
public:
    usound::sound* play(usound::sound& sound, const str_shared&, str_shared&, float, float, usound::filter_type, u32,
                        const serializable_callback& on_start, const serializable_callback& on_end, int, int,
                        int) override
    {
        // Works on a copy, so the caller's sound gets no feedback. The callbacks are not put into
        // the play parameters: a test calls start and end itself, and ending the sound does not
        // queue them.
        spoken = sound;
        usound::play_params params;
        g_sound->play(spoken, params);
        start = on_start;
        end = on_end;
        return spoken.live() ? &spoken : nullptr;
    }
    int stop(const usound::sound& sound, float) override
    {
        // A request for a sound other than the spoken one changes nothing and returns 0.
        if (!spoken.same_sound(sound))
            return 0;
        spoken.destroy();
        return 1;
    }
    void stop(float) override { spoken.destroy(); }
    // Checks only that a feedback is attached, whereas play() asks whether the sound is live.
    usound::sound* sound() override { return spoken.feedback ? &spoken : nullptr; }

    usound::sound spoken;
    serializable_callback start, end;
};

using support::game_double;

using engine_test::manual_clock;

using effect = uobject_t<uobject_effect, 1, 25>;
using effect_ptr = gtl::intrusive_ptr<effect>;

// Effects by entity id, actions by block index.
class targets final : public icallback_targets {
public:
    bool object_identity(const void* object, str_shared& name, u16& entity) override
    {
        const auto* found = static_cast<const uobject_effect*>(object);
        name = found->name();
        entity = found->id;
        // Name and id are filled in either way; the result is false for a dynamic effect.
        return !found->is_dynamic();
    }
    void* find_object(u16 entity) override
    {
        // The first match wins, so effects in one test need different ids.
        for (uobject_effect* each : effects)
            if (each->id == entity)
                return each;
        return nullptr;
    }
    bool block_identity(const void* item, block_ref& ref) override
    {
        // test_action has two bases, so the pointer is converted to its block part before the
        // comparison; the address of another part could differ.
        for (u16 i = 0; i < actions.size(); ++i)
            if (static_cast<const vs::block*>(actions[i]) == item) {
                // The 7 has to agree with the check in find_block().
                ref = {7, str_shared("main"), 0, i};
                return true;
            }
        return false;
    }
    void* find_block(const block_ref& ref) override
    {
        // An index past the end gives null, as does another entity. The result is the block part,
        // the same address block_identity() compares with.
        return ref.entity == 7 && ref.block < actions.size() ? static_cast<vs::block*>(actions[ref.block]) : nullptr;
    }

    // Plain pointers: the fixture's own lists hold the objects.
    std::vector<uobject_effect*> effects;
    std::vector<test_action*> actions;
};

inline void register_actions()
{
    // A static initializer runs once per process, so the many SetUp() calls do not append the same
    // names again.
    static const bool done = [] {
        callback_registry& registry = serializable_calltarget_registry_instance();
        registry.append("test_action:on_start", serializable_callback::function_of<&test_action::on_start>(),
                        serializable_callback::kind_block);
        registry.append("test_action:on_end", serializable_callback::function_of<&test_action::on_end>(),
                        serializable_callback::kind_block);
        return true;
    }();
    (void)done;
}

// Sounds, game, clock and targets installed; time moves by `advance`.
class effect_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        register_actions();
        heard().clear();
        g_sound = &sounds;
        g_game = &game;
        g_callback_targets = &world;
        // The host is set before initialize(), so the timing starts from the manual clock.
        engine.timing().set_host(&clock);
        engine.timing().initialize();
        engine.timing().update();
    }
    void TearDown() override
    {
        // Effects are unloaded and released while the sound, game and target doubles are still
        // installed, since unloading may reach them through the globals. Only then are the globals
        // reset.
        for (effect_ptr& each : made)
            each->unload_dynamic();
        made.clear();
        engine.timing().queue().clear();
        engine.timing().set_host(nullptr);
        g_callback_targets = nullptr;
        g_game = nullptr;
        g_sound = support::default_sound;
    }

    // Pass another id for a second effect. The name follows from it: 300 gives "fx300". The
    // reference survives later calls, because the list holds pointers.
    effect& make(u16 id = 300)
    {
        made.push_back(new effect);
        made.back()->id = id;
        made.back()->name(str_shared(("fx" + std::to_string(id)).c_str()));
        world.effects.push_back(made.back().get());
        return *made.back();
    }
    test_action& action(const char* name, const char* sound, u8 importance = 255, u8 flags = 0)
    {
        actions.push_back(std::make_unique<test_action>(name, sound, importance, flags));
        world.actions.push_back(actions.back().get());
        return *actions.back();
    }
    // Moves the engine time (in frames of at most 100 ms: the timing clamps
    // longer ones) and runs the timers that came due.
    void advance(u32 ms)
    {
        // 250 ms runs as steps of 100, 100 and 50. Timers run after each step, so one started by a
        // timer can still come due within the same call. Zero does nothing, not even an update.
        while (ms > 0) {
            const u32 step = ms < 100 ? ms : 100;
            clock.now += step;
            ms -= step;
            engine.timing().update();
            engine.timing().queue().execute(engine.timing().engine_time() + 1);
        }
    }
    u32 now() const { return engine.timing().engine_time(); }

    template <class Write>
    u_archive_ptr round_trip(Write write, u8 options = 0x10)
    {
        return object_test::round_trip(storage, write, options);
    }

    // Members are destroyed last to first, so the actions, which hold sounds, go before this
    // double.
    test_sounds sounds;
    game_double game;
    targets world;
    manual_clock clock;
    std::vector<effect_ptr> made;
    std::vector<std::unique_ptr<test_action>> actions;
    gtl::intrusive_ptr<vfs::istorage> storage;
};

} // namespace effect_test
