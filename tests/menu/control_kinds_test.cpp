// The identity of every control kind: the numbers the factory makes and
// the ones it never does, each kind's type() and its virtual casts (a kind
// answers its own casts and its bases', null for every other), the
// defaults of the kinds' parts, and what the base gives the operations a
// kind does not override: recolouring at once on enabled(false) but not on
// visible(false), reset_position through the kind's own position(), an
// empty command that is no command. The text input's outline by its focus
// and alpha.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "menu/controls/control_factory.h"
#include "menu/controls/ui_group_control.h"
#include "menu/controls/ui_hint_pages.h"
#include "menu/controls/ui_local_label.h"
#include "menu/controls/ui_mp_controls.h"
#include "menu/controls/ui_option.h"
#include "menu/controls/ui_text_input.h"
#include "menu/controls/ui_widgets.h"
#include "menu/ui_list_box.h"
#include "menu/ui_random_hint.h"

namespace {

using umainmenu::ui_control;

// Pairs a cast's name with a call of it. The void pointer result lets one loop test casts of
// different return types against null. The name links a row to a kind's set of expected casts,
// where it is looked up as a string.
struct cast_row {
    const char* name;
    std::function<void*(ui_control&)> cast;
};

// Every cast of the base, in its table's order.
const std::vector<cast_row>& every_cast()
{
    // Built on the first call and handed out by reference afterwards. A name here must be spelt as
    // in the expected sets below: if the two differ, the cast that does answer is expected to be
    // null and the test fails on it.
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
    // The number of a label, though this class answers no label cast. The check after the table
    // uses this to show that the casts do not follow from type().
    control_type type() const override { return 1; }
    // Counts without calling the base, so the count shows when the base asks for a recolouring.
    void apply_colors() override { ++recoloured; }
    void position(const _vec2<float>& at) override
    {
        // The base has to store the position first: the test reads it back through position()
        // after a reset, and counting alone would leave it unchanged.
        ui_control::position(at);
        ++moved;
    }
    using ui_control::position;
    int recoloured = 0;
    int moved = 0;
};

TEST(control_kinds, each_kind_has_its_number_and_answers_its_own_casts_only)
{
    // One row of expectations: the number type() must report, a maker whose raw pointer the loop
    // takes over, and the names of the casts that must answer. A cast not named in the set must
    // give null.
    struct kind {
        u32 type;
        std::function<ui_control*()> make;
        std::set<std::string> casts;
    };
    // The factory's kinds through it, the others (their records not read
    // yet) made directly.
    auto made = [](u32 type) { return [type] { return umainmenu::create_control(nullptr, type); }; };
    using namespace umainmenu;
    // The sets grow along the line of bases, so a kind's row lists the casts of its bases as well
    // as its own. An arrowed control, for example, must also answer as a label, a button and an
    // option.
    const std::set<std::string> label{"ui_label"}, button{"ui_label", "ui_button"},
        option{"ui_label", "ui_button", "ui_option"},
        arrowed{"ui_label", "ui_button", "ui_option", "ui_arrowed_control"},
        progress{"ui_label", "ui_button", "ui_option", "ui_arrowed_control", "ui_progress_control"};
    // Takes the set by value, so the shared sets stay as they are: with(label, "ui_bind_label")
    // gives two names while label still holds one.
    auto with = [](std::set<std::string> casts, const char* more) {
        casts.insert(more);
        return casts;
    };
    // Number 3 stands twice, because the factory's button and ui_option report the same type and
    // differ in the option cast alone. An empty set means that no cast of the base table may
    // answer. Rows 6 and 39 share one set, since the latter's own cast is not reached through that
    // table.
    const kind kinds[] = {
        {1, made(1), label},
        {2, made(2), with(label, "ui_bind_label")},
        {3, made(3), button},
        {3, [] { return new ui_option(nullptr); }, option},
        {4, [] { return new ui_check_control(nullptr); }, with(option, "ui_check_control")},
        {5, [] { return new ui_list_control(nullptr); }, with(arrowed, "ui_list_control")},
        {6, [] { return new ui_progress_control(nullptr); }, progress},
        {7, made(7), {"ui_icon"}},
        {8, [] { return new ui_bind_button(nullptr); }, with(button, "ui_bind_button")},
        {9, made(9), {"ui_hint"}},
        {10, [] { return new ui_hint_pages(nullptr); }, {"ui_hint", "ui_hint_pages"}},
        {13, made(13), {"ui_frame", "ui_hint_frame"}},
        {14, [] { return new ui_random_hint; }, {"ui_hint", "ui_random_hint"}},
        {15, [] { return new ui_timer(nullptr); }, {"ui_timer"}},
        {18, [] { return new ui_arrowed_control(nullptr); }, arrowed},
        {19, made(19), {"ui_group_control"}},
        {20, [] { return new ui_scroll(nullptr); }, {"ui_scroll"}},
        {22, made(22), {"ui_quad_frame"}},
        {23, [] { return new ui_ammo(nullptr); }, {}},
        {24, [] { return new ui_net_class_rank(nullptr); }, {}},
        {25, [] { return new ui_bar(nullptr); }, {"ui_bar"}},
        {27, [] { return new ui_net_wpn_desc(nullptr); }, {}},
        {29, made(29), {"ui_local_label"}},
        {30, made(30), {"ui_local_label", "ui_faded_label"}},
        {31, [] { return new ui_sound(nullptr); }, {"ui_sound"}},
        {32, [] { return new ui_text_input(nullptr); }, with(label, "ui_text_input")},
        {33, [] { return new ui_timer_button(nullptr); }, with(button, "ui_timer_button")},
        {34, [] { return new ui_list_box(nullptr); }, with(label, "ui_list_box")},
        {35, [] { return new ui_mp_status(nullptr); }, {"ui_mp_status"}},
        {36, [] { return new ui_mp_friends(nullptr); }, {"ui_mp_friends"}},
        {37, [] { return new ui_mp_chat(nullptr); }, {"ui_label", "ui_text_input", "ui_mp_chat"}},
        {38, [] { return new ui_mp_summary(nullptr); }, {}},
        {39, [] { return new ui_qorn_ui_progress_control(nullptr); }, progress},
        {43, [] { return new ui_gamma_icon_bar(nullptr); }, {}},
        {44, [] { return new ui_hint_pages_ex(nullptr); }, {"ui_hint", "ui_hint_pages_ex"}},
    };
    for (const kind& k : kinds) {
        // The pointer to the base owns the new control and destroys it at the end of the pass, so
        // ui_control needs a virtual destructor.
        std::unique_ptr<ui_control> control(k.make());
        // Stops the test on null, since the next lines call through the pointer.
        ASSERT_NE(control, nullptr) << k.type;
        EXPECT_EQ(control->type(), k.type);
        for (const cast_row& cast : every_cast()) {
            void* answer = cast.cast(*control);
            // Both directions are checked. For number 4 the label, button, option and check casts
            // must answer, while the arrowed cast, which belongs to another branch above
            // ui_option, must be null.
            if (k.casts.count(cast.name))
                EXPECT_NE(answer, nullptr) << k.type << " " << cast.name;
            else
                EXPECT_EQ(answer, nullptr) << k.type << " " << cast.name;
        }
    }
    // Overrides no cast, so what it answers is the base's own default, which has to be null
    // throughout the table.
    counting_control plain;
    for (const cast_row& cast : every_cast())
        EXPECT_EQ(cast.cast(plain), nullptr) << "the base: " << cast.name;
}

TEST(control_kinds, the_factory_never_makes_the_numbers_that_name_no_kind)
{
    // Covers zero, gaps between the numbers in use, and values far above them. The factory has to
    // answer null for these instead of falling back to some default kind, because a page being
    // loaded relies on null to recognise a record it must skip.
    for (u32 type : {0u, 11u, 12u, 16u, 21u, 26u, 28u, 40u, 41u, 42u, 45u, 255u, 0xFFFFFFFFu})
        EXPECT_EQ(umainmenu::create_control(nullptr, type), nullptr) << type;
    // A number can belong to a class and still not be made here: 18 is what ui_arrowed_control
    // reports in the table above, where it is constructed directly.
    for (u32 type : {17u, 18u})
        EXPECT_EQ(umainmenu::create_control(nullptr, type), nullptr) << "a base only: " << type;
}

TEST(control_kinds, the_base_gives_the_operations_a_kind_leaves_alone)
{
    // The recolour count runs on through the test, so the expected values 1, 1 and 2 depend on the
    // order of these calls.
    counting_control control;
    control.enabled(false);
    EXPECT_EQ(control.recoloured, 1) << "enabled(false) recolours at once";
    control.visible(false);
    EXPECT_EQ(control.recoloured, 1) << "visible(false) does not";
    control.focused(true);
    // The focus change adds one recolouring to the one from enabled(false); the hiding in between
    // added none.
    EXPECT_EQ(control.recoloured, 2);

    control.position(50, 60);
    // Read after the control was placed, so that the comparison below measures the reset alone,
    // however many moves the two-number form of position() counted.
    const int moves = control.moved;
    control.reset_position();
    // The reset has to go through the virtual position(). Writing the stored position directly
    // would leave the count unchanged, and a kind that moves its parts in its override would leave
    // them behind.
    EXPECT_EQ(control.moved, moves + 1) << "the kind moves its parts with it";
    // Nothing was loaded into this control, so its loaded position is still the default 0, and the
    // 50 set above must be gone.
    EXPECT_EQ(control.position().x, 0.0f) << "back at the loaded position";

    EXPECT_FALSE(control.has_command()) << "an empty command is none";
    EXPECT_EQ(control.get_handle_value(), 0xFFFFFFFFu);
    // Filled with ones beforehand, so a get_rects that left its arguments untouched would give a
    // sum of 6 instead of 0.
    _vec4<float> first{1, 1, 1, 1}, second{1, 1, 1, 1};
    control.get_rects(first, second);
    EXPECT_EQ(first.x + first.y + first.z + first.w + second.x + second.w, 0.0f);
    EXPECT_EQ(control.get_overspace().x, 0.0f);
    EXPECT_FALSE(control.allow_focus());
    EXPECT_FALSE(control.input_captured());
    EXPECT_TRUE(control.ready());
    EXPECT_FALSE(control.r_on_key_press(0, 0, 0, 0)) << "the base consumes no input";
}

TEST(control_kinds, the_casts_of_their_own_beyond_the_base_table)
{
    umainmenu::ui_qorn_ui_progress_control qorn(nullptr);
    // The kind is recognised through this accessor of its own. The cast of the same name in the
    // base table stays null, which is why row 39 above lists just the progress control's casts.
    EXPECT_EQ(qorn.qorn_progress(), &qorn);
    EXPECT_EQ(qorn.dcast_ui_qorn_ui_progress_control(), nullptr) << "no kind answers the base's cast";
    umainmenu::ui_gamma_icon_bar gamma(nullptr);
    // The same split as above: the control returns itself from a cast outside the base table and
    // null from the one inside it, so row 43 has an empty set.
    EXPECT_EQ(gamma.dcast_ui_icon_bar(), &gamma);
    EXPECT_EQ(gamma.dcast_ui_gamma_icon_bar(), nullptr) << "its own cast, not the base's";
}

TEST(control_kinds, the_parts_and_defaults_of_the_option_and_widget_kinds)
{
    // Constructed without a page, as are the other controls here, so the values checked are those
    // the constructors leave before a record is read.
    umainmenu::ui_arrowed_control arrowed(nullptr);
    EXPECT_EQ(arrowed.indent, 0.0f);
    EXPECT_EQ(arrowed.width, 100.0f);
    EXPECT_EQ(arrowed.sel_arrow_color, 0xFFFFFFFFu);
    // The arrow is a part held inside the control and has no page either.
    EXPECT_EQ(arrowed.left_arrow.menu(), nullptr);
    EXPECT_TRUE(arrowed.option() == str_shared()) << "no option bound";
    umainmenu::ui_check_control check(nullptr);
    // Not the 0 of the arrowed control: the check control is no arrowed control and has an indent
    // default of its own.
    EXPECT_EQ(check.indent, 200.0f);
    EXPECT_FALSE(check.checked);
    umainmenu::ui_progress_control progress(nullptr);
    EXPECT_EQ(progress.progress_height, 20.0f);
    EXPECT_EQ(progress.last_press, 0u);
    EXPECT_FALSE(progress.pointer);
    umainmenu::ui_net_class_rank rank(nullptr);
    // Compares the characters. EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(rank.rank_label.name().c_str(), "rank_label");
    EXPECT_STREQ(rank.person_label.name().c_str(), "person_label");

    // Readiness: a frame never is; the sound and the widgets always are.
    EXPECT_FALSE(std::unique_ptr<ui_control>(umainmenu::create_control(nullptr, 13))->ready());
    umainmenu::ui_sound sound(nullptr);
    umainmenu::ui_scroll scroll(nullptr);
    umainmenu::ui_timer timer(nullptr);
    EXPECT_TRUE(sound.ready() && scroll.ready() && timer.ready());

    // The chat owns its frame, label and messages; the status its labels.
    auto* status = new umainmenu::ui_mp_status(nullptr);
    // The record is handed over by raw pointer and not deleted here, so the status must free it
    // when it is deleted. No expectation follows the delete; a wrong release would show as a crash
    // or in a memory checker.
    ASSERT_TRUE(status->labels.push_back(new umainmenu::ui_mp_status::label_record));
    delete status;
    auto* chat = new umainmenu::ui_mp_chat(nullptr);
    // A message is stored by value with its two shared strings, so here it is the chat's
    // destructor that has to let them go.
    ASSERT_TRUE(chat->messages.push_back({str_shared("ivan"), str_shared("hello")}));
    delete chat;
}

TEST(control_kinds, focus_and_capture_of_the_text_input_and_binding_button)
{
    // Starts enabled and visible, which is what allow_focus() asks for. The two conditions are
    // then taken away one at a time.
    umainmenu::ui_text_input input(nullptr);
    EXPECT_TRUE(input.allow_focus());
    input.enabled(false);
    EXPECT_FALSE(input.allow_focus()) << "disabled";
    // Enabled again before hiding, so that the next refusal can come from the visibility alone.
    input.enabled(true);
    input.visible(false);
    EXPECT_FALSE(input.allow_focus()) << "hidden";
    EXPECT_FALSE(input.input_captured());
    // The answer follows this flag and nothing else: the input is still hidden at this point and
    // nevertheless reports the capture.
    input.captured = true;
    EXPECT_TRUE(input.input_captured());
    umainmenu::ui_bind_button bind(nullptr);
    EXPECT_FALSE(bind.input_captured());
    // The binding button keeps its capture in a flag of another name, but callers ask both kinds
    // through the same input_captured().
    bind.capturing = true;
    EXPECT_TRUE(bind.input_captured());
}

// A text input of a font 20 pixels high on the design screen.
class sized_input final : public umainmenu::ui_text_input {
public:
    // The font size is held as a fraction of the screen's height, so 20 pixels are divided by
    // design_lines. At a scale of 1 the outline code gets the 20 back.
    sized_input() : ui_text_input(nullptr) { m_font_size = 20.0f / design_lines; }
};

// Without a window the screen is the 1024 x 768 design screen: a scale of 1.
TEST(control_kinds, the_text_inputs_outline_by_focus_and_alpha)
{
    struct row {
        bool focused;
        float alpha;
        u32 colour;
        float line;
    };
    // The alpha starts from full, not from the 0x10 in normal_color: 0.5 gives 255 * 0.5 = 127.5,
    // cut to 0x7F. Values above 1 are held at 0xFF, and a NaN counts as 0. Focus changes the line
    // width from 1 to 3 and leaves the colour alone.
    const row rows[] = {
        {false, 1.0f, 0xFF336699u, 1},
        {true, 1.0f, 0xFF336699u, 3},
        {false, 0.5f, 0x7F336699u, 1},
        {false, 0.0f, 0x00336699u, 1},
        {false, 2.0f, 0xFF336699u, 1},
        {false, std::nanf(""), 0x00336699u, 1},
    };
    for (const row& r : rows) {
        // A fresh input for each row, so that focus from the row before cannot carry over.
        sized_input input;
        // The low alpha 0x10 is there to be replaced: if it were multiplied in, the rows with
        // alpha 1 would expect 0x10 and not 0xFF.
        input.normal_color = 0x10336699u;
        input.position(100, 50);
        input.size(200, 30);
        input.focused(r.focused);
        // The margin is 20 / 5 = 4 pixels and applies to the sides only: x is 100 - 4 = 96 and the
        // width 200 + 2 * 4 = 208, while y and height stay those of the control.
        const umainmenu::outline_rect frame = input.frame_outline(r.alpha);
        // A fifth of the font's 20 pixels out on each side.
        EXPECT_FLOAT_EQ(frame.x, 96.0f) << r.alpha;
        EXPECT_FLOAT_EQ(frame.y, 50.0f);
        EXPECT_FLOAT_EQ(frame.width, 208.0f);
        EXPECT_FLOAT_EQ(frame.height, 30.0f);
        EXPECT_EQ(frame.colour, r.colour) << r.focused << " " << r.alpha;
        EXPECT_EQ(frame.line_width, r.line) << r.focused;
    }
    // NaN fails ordinary comparisons, so a plain clamp may let it through, and converting it to an
    // integer is undefined in C++. It must therefore be caught and turned into alpha 0, with the
    // colour bits kept.
    EXPECT_EQ(umainmenu::with_alpha(0x80FFFFFFu, std::nanf("")), 0x00FFFFFFu) << "a label's alpha as well";
    // Here the colour's own alpha does count, unlike in the outline: 0x80 is 128, and half of it
    // is 64, or 0x40.
    EXPECT_EQ(umainmenu::with_alpha(0x80FFFFFFu, 0.5f), 0x40FFFFFFu);
}

} // namespace
