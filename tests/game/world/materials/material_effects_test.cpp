// The material effect players: a mark's size rule and frames, and the least
// volume a sound plays at.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/world/materials/material_effects.h"
#include "sound/sound_manager.h"
#include "support/recording_sound.h"
#include "uRender/front/server.h"

namespace {

class marking_render final : public urender::server {
public:
    struct mark {
        u16 frame;
        float size;
        bool aligned;
        float angle;
    };
    void add_bulletmark(u16 frame, const _vector&, const _vector&, float size, bool aligned,
                        const gtl::weak_ptr<uobject>&, u16, float angle, const _vector&) override
    {
        marks.push_back({frame, size, aligned, angle});
    }
    std::vector<mark> marks;
};

class playing_sounds final : public support::recording_sound {
public:
    void play(usound::sound&, const usound::play_params& params) override { volumes.push_back(params.volume); }
    std::vector<float> volumes;
};

TEST(material_effects, marks_take_their_size_by_the_alignment_rule_and_a_frame_of_their_list)
{
    marking_render render;
    urender::server* previous = g_render;
    g_render = &render;
    const struct {
        std::vector<u16> frames;
        bool aligned;
        float factor;
        float placed;  // 0: no mark
    } cases[] = {
        {{3, 5}, false, 0.5f, 0.1f},
        {{3, 5}, true, 0.001f, 0.2f},
        {{3, 5}, false, 0.001f, 0},
        {{}, true, 1, 0},
    };
    for (const auto& c : cases) {
        game_material::mark_desc mark;
        mark.mark_count = u16(c.frames.size());
        for (u16 i = 0; i < mark.mark_count; ++i)
            mark.marks[i] = c.frames[i];
        mark.marks_size = 0.2f;
        mark.aligned = c.aligned;
        render.marks.clear();
        for (int i = 0; i < 16; ++i)
            game_material::mtl_set_bulletmark(mark, {0, 0, 0, 1}, {0, 1, 0, 0}, c.factor, {}, 0xFFFF);
        if (c.placed == 0) {
            EXPECT_TRUE(render.marks.empty()) << c.factor;
            continue;
        }
        ASSERT_EQ(render.marks.size(), 16u);
        bool both_frames[2] = {false, false};
        for (const auto& placed : render.marks) {
            EXPECT_FLOAT_EQ(placed.size, c.placed);
            EXPECT_EQ(placed.aligned, c.aligned);
            EXPECT_FLOAT_EQ(placed.angle, 3.14159265f / 12);
            ASSERT_TRUE(placed.frame == 3 || placed.frame == 5) << placed.frame;
            both_frames[placed.frame == 5] = true;
        }
        EXPECT_TRUE(both_frames[0] && both_frames[1]) << "a random frame of the list";
    }
    g_render = previous;
}

TEST(material_effects, sounds_play_from_the_least_volume_on)
{
    playing_sounds sounds;
    usound::manager* previous = g_sound;
    g_sound = &sounds;
    gtl::intrusive_ptr<usound::handle_def> definition(new usound::handle_def);
    usound::sound bound;
    bound.definition = definition.get();
    for (float volume : {1.0f, 0.001f, 0.0009f})
        game_material::mtl_play_sound(bound, {0, 0, 0, 1}, volume);
    game_material::mtl_play_sound(usound::sound(), {0, 0, 0, 1}, 1);
    EXPECT_EQ(sounds.volumes, (std::vector<float>{1.0f, 0.001f}));
    g_sound = previous;
}

} // namespace
