// What a body hears: a sound of another body reaches the brain with its
// source; the body's own footstep, a shot of the weapon it holds, a sound
// made before the last quick load, a sound heard by a dead body or by a
// brain that cannot hear never do.

#include <gtest/gtest.h>

#include "objects/base/base_npc.h"
#include "objects/base/object_doubles.h"
#include "objects/base/object_sounds.h"
#include "objects/base/parent_context.h"
#include "vEdiroz/engine/cengine.h"

namespace npc_hearing_test {

class hearing_brain final : public object_test::stub_brain {
public:
    u32 uprise_priority_ai(u32) override { return ++uprisen, 0; }
    bool hears() const override { return can_hear; }
    // The direction may be null, so only its presence is noted. The source is kept as a plain
    // pointer, which the test uses for comparison.
    void on_sound(uobject* source, const _vec3<float>* real, const _vec3<float>& position, u32, u32, u32,
                  float power) override
    {
        ++heard;
        last_source = source;
        last_position = position;
        last_power = power;
        had_direction = real != nullptr;
    }

    bool can_hear = true;
    int heard = 0;
    int uprisen = 0;
    uobject* last_source = nullptr;
    _vec3<float> last_position = {0, 0, 0};
    float last_power = 0;
    bool had_direction = false;
};

class listening_body final : public base_npc {};

TEST(npc_hearing, sounds_by_case)
{
    gtl::intrusive_ptr<listening_body> body(new listening_body);
    gtl::intrusive_ptr<listening_body> other(new listening_body);
    gtl::intrusive_ptr<uobject> rifle(new uobject);
    body->health = other->health = 1;
    // The parent link is what makes the rifle a held one. Without it, the rifle would be just
    // another source of sound.
    rifle->set_parent(uobject::object_ref(body.get()), parent_context{});
    // The body owns the brain. The raw pointer serves to change can_hear and read the counters
    // until the body's brain is replaced at the end.
    auto* brain = new hearing_brain;
    body->brain(std::unique_ptr<ibrain_unit>(brain));

    enum maker { by_other, by_self, by_held_rifle };
    struct sound_case {
        const char* what;
        maker made_by;
        bool older_load;
        float health;
        bool can_hear;
        bool heard;
    };
    // Each silent case differs from the first one in a single column, so a failing row points
    // straight at the rule that broke.
    const sound_case cases[] = {
        {"another body's step", by_other, false, 1, true, true},
        {"the body's own step", by_self, false, 1, true, false},
        {"a shot of the rifle it holds", by_held_rifle, false, 1, true, false},
        {"made before the last quick load", by_other, true, 1, true, false},
        {"a dead body", by_other, false, 0, true, false},
        {"a brain that cannot hear", by_other, false, 1, false, false},
    };
    for (const sound_case& c : cases) {
        SCOPED_TRACE(c.what);
        uobject* source = c.made_by == by_other ? static_cast<uobject*>(other.get())
                          : c.made_by == by_self ? static_cast<uobject*>(body.get())
                                                 : rifle.get();
        // The game data is made while the parity is false, and the engine's value changes only
        // afterwards. In the older_load row the two then disagree, which marks the sound as made
        // before the last quick load.
        engine.quick_load_parity = false;
        usound::event event;
        event.data = create_game_data(source, {3, 0, 4}, nullptr, 1, "test", 0);
        ASSERT_TRUE(event.data);
        engine.quick_load_parity = c.older_load;
        body->health = c.health;
        brain->can_hear = c.can_hear;
        // The counter runs on through all the cases, so each one is judged by the difference.
        const int before = brain->heard;
        body->sound_receiver_event(event, 0.75f, 5);
        EXPECT_EQ(brain->heard - before, c.heard ? 1 : 0);
        // The noted values are checked only for a heard sound, since after a silent case they
        // still hold those of an earlier one.
        if (c.heard) {
            EXPECT_EQ(brain->last_source, other.get());
            EXPECT_EQ(brain->last_position.x, 3.0f);
            EXPECT_EQ(brain->last_power, 0.75f);
            EXPECT_FALSE(brain->had_direction);
        }
    }
    // The parity is global to the engine and is put back here. Health and hearing are restored
    // too, so the missing game data is the only reason left for silence.
    engine.quick_load_parity = false;
    usound::event silent;
    body->health = 1;
    brain->can_hear = true;
    const int before = brain->heard;
    body->sound_receiver_event(silent, 1, 1);
    EXPECT_EQ(brain->heard, before) << "a sound without game data";
    // The links are undone before the objects go: the rifle leaves its parent, then the body gives
    // up its brain. The brain pointer must not be used after that.
    rifle->set_parent(uobject::object_ref(), parent_context{});
    body->brain(nullptr);
}

} // namespace npc_hearing_test
