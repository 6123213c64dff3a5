// The identity of the control kinds the factory makes: the numbers it
// makes and the ones it never does, each kind's type() and its virtual casts (a kind
// answers its own casts and its bases', null for every other), and what the
// base gives the operations a kind does not override: recolouring at once
// on enabled(false) but not on visible(false), reset_position through the
// kind's own position(), an empty command that is no command.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "menu/controls/control_factory.h"
#include "menu/controls/ui_group_control.h"
#include "menu/controls/ui_local_label.h"

namespace {

using umainmenu::ui_control;

struct cast_row {
    const char* name;
    std::function<void*(ui_control&)> cast;
};

// Every cast of the base, in its table's order.
const std::vector<cast_row>& every_cast()
{
    static const std::vector<cast_row> casts = {
        {"ui_label", [](ui_control& c) -> void* { return c.dcast_ui_label(); }},
        {"ui_icon", [](ui_control& c) -> void* { return c.dcast_ui_icon(); }},
        {"ui_bind_label", [](ui_control& c) -> void* { return c.dcast_ui_bind_label(); }},
        {"ui_button", [](ui_control& c) -> void* { return c.dcast_ui_button(); }},
        {"ui_arrowed_control", [](ui_control& c) -> void* { return c.dcast_ui_arrowed_control(); }},
        {"ui_list_control", [](ui_control& c) -> void* { return c.dcast_ui_list_control(); }},
        {"ui_progress_control", [](ui_control& c) -> void* { return c.dcast_ui_progress_control(); }},
        {"ui_qorn_ui_progress_control", [](ui_control& c) -> void* { return c.dcast_ui_qorn_ui_progress_control(); }},
        {"ui_check_control", [](ui_control& c) -> void* { return c.dcast_ui_check_control(); }},
        {"ui_frame", [](ui_control& c) -> void* { return c.dcast_ui_frame(); }},
        {"ui_hint_frame", [](ui_control& c) -> void* { return c.dcast_ui_hint_frame(); }},
        {"ui_hint", [](ui_control& c) -> void* { return c.dcast_ui_hint(); }},
        {"ui_hint_pages", [](ui_control& c) -> void* { return c.dcast_ui_hint_pages(); }},
        {"ui_hint_pages_ex", [](ui_control& c) -> void* { return c.dcast_ui_hint_pages_ex(); }},
        {"ui_option", [](ui_control& c) -> void* { return c.dcast_ui_option(); }},
        {"ui_bind_button", [](ui_control& c) -> void* { return c.dcast_ui_bind_button(); }},
        {"ui_timer", [](ui_control& c) -> void* { return c.dcast_ui_timer(); }},
        {"ui_random_hint", [](ui_control& c) -> void* { return c.dcast_ui_random_hint(); }},
        {"ui_scroll", [](ui_control& c) -> void* { return c.dcast_ui_scroll(); }},
        {"ui_line_grid", [](ui_control& c) -> void* { return c.dcast_ui_line_grid(); }},
        {"ui_quad_frame", [](ui_control& c) -> void* { return c.dcast_ui_quad_frame(); }},
        {"ui_bar", [](ui_control& c) -> void* { return c.dcast_ui_bar(); }},
        {"ui_local_label", [](ui_control& c) -> void* { return c.dcast_ui_local_label(); }},
        {"ui_faded_label", [](ui_control& c) -> void* { return c.dcast_ui_faded_label(); }},
        {"ui_sound", [](ui_control& c) -> void* { return c.dcast_ui_sound(); }},
        {"ui_text_input", [](ui_control& c) -> void* { return c.dcast_ui_text_input(); }},
        {"ui_timer_button", [](ui_control& c) -> void* { return c.dcast_ui_timer_button(); }},
        {"ui_mp_status", [](ui_control& c) -> void* { return c.dcast_ui_mp_status(); }},
        {"ui_mp_friends", [](ui_control& c) -> void* { return c.dcast_ui_mp_friends(); }},
        {"ui_mp_chat", [](ui_control& c) -> void* { return c.dcast_ui_mp_chat(); }},
        {"ui_list_box", [](ui_control& c) -> void* { return c.dcast_ui_list_box(); }},
        {"ui_gamma_icon_bar", [](ui_control& c) -> void* { return c.dcast_ui_gamma_icon_bar(); }},
        {"ui_group_control", [](ui_control& c) -> void* { return c.dcast_ui_group_control(); }},
    };
    return casts;
}

// A kind of its own that counts its recolourings and its moves.
class counting_control final : public ui_control {
public:
    control_type type() const override { return 1; }
    void apply_colors() override { ++recoloured; }
    void position(const _vec2<float>& at) override
    {
        ui_control::position(at);
        ++moved;
    }
    using ui_control::position;
    int recoloured = 0;
    int moved = 0;
};

TEST(control_kinds, each_kind_has_its_number_and_answers_its_own_casts_only)
{
    struct kind {
        u32 type;
        std::function<ui_control*()> make;
        std::set<std::string> casts;
    };
    const kind kinds[] = {
        {1, [] { return umainmenu::create_control(nullptr, 1); }, {"ui_label"}},
        {2, [] { return umainmenu::create_control(nullptr, 2); }, {"ui_label", "ui_bind_label"}},
        {3, [] { return umainmenu::create_control(nullptr, 3); }, {"ui_label", "ui_button"}},
        {7, [] { return umainmenu::create_control(nullptr, 7); }, {"ui_icon"}},
        {9, [] { return umainmenu::create_control(nullptr, 9); }, {"ui_hint"}},
        {13, [] { return umainmenu::create_control(nullptr, 13); }, {"ui_frame", "ui_hint_frame"}},
        {19, [] { return umainmenu::create_control(nullptr, 19); }, {"ui_group_control"}},
        {22, [] { return umainmenu::create_control(nullptr, 22); }, {"ui_quad_frame"}},
        {29, [] { return umainmenu::create_control(nullptr, 29); }, {"ui_local_label"}},
        {30, [] { return umainmenu::create_control(nullptr, 30); }, {"ui_local_label", "ui_faded_label"}},
    };
    for (const kind& k : kinds) {
        std::unique_ptr<ui_control> control(k.make());
        ASSERT_NE(control, nullptr) << k.type;
        EXPECT_EQ(control->type(), k.type);
        for (const cast_row& cast : every_cast()) {
            void* answer = cast.cast(*control);
            if (k.casts.count(cast.name))
                EXPECT_NE(answer, nullptr) << k.type << " " << cast.name;
            else
                EXPECT_EQ(answer, nullptr) << k.type << " " << cast.name;
        }
    }
    counting_control plain;
    for (const cast_row& cast : every_cast())
        EXPECT_EQ(cast.cast(plain), nullptr) << "the base: " << cast.name;
}

TEST(control_kinds, the_factory_never_makes_the_numbers_that_name_no_kind)
{
    for (u32 type : {0u, 11u, 12u, 16u, 21u, 26u, 28u, 40u, 41u, 42u, 45u, 255u, 0xFFFFFFFFu})
        EXPECT_EQ(umainmenu::create_control(nullptr, type), nullptr) << type;
    for (u32 type : {17u, 18u})
        EXPECT_EQ(umainmenu::create_control(nullptr, type), nullptr) << "a base only: " << type;
}

TEST(control_kinds, the_base_gives_the_operations_a_kind_leaves_alone)
{
    counting_control control;
    control.enabled(false);
    EXPECT_EQ(control.recoloured, 1) << "enabled(false) recolours at once";
    control.visible(false);
    EXPECT_EQ(control.recoloured, 1) << "visible(false) does not";
    control.focused(true);
    EXPECT_EQ(control.recoloured, 2);

    control.position(50, 60);
    const int moves = control.moved;
    control.reset_position();
    EXPECT_EQ(control.moved, moves + 1) << "the kind moves its parts with it";
    EXPECT_EQ(control.position().x, 0.0f) << "back at the loaded position";

    EXPECT_FALSE(control.has_command()) << "an empty command is none";
    EXPECT_EQ(control.get_handle_value(), 0xFFFFFFFFu);
    _vec4<float> first{1, 1, 1, 1}, second{1, 1, 1, 1};
    control.get_rects(first, second);
    EXPECT_EQ(first.x + first.y + first.z + first.w + second.x + second.w, 0.0f);
    EXPECT_EQ(control.get_overspace().x, 0.0f);
    EXPECT_FALSE(control.allow_focus());
    EXPECT_FALSE(control.input_captured());
    EXPECT_TRUE(control.ready());
    EXPECT_FALSE(control.r_on_key_press(0, 0, 0, 0)) << "the base consumes no input";
}

} // namespace
