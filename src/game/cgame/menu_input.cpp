/*
 * Translates keys, mouse and pad into calls on the current level's connect points and tracks which
 * entity the cursor rests on. Input arrives between capture_state and release_state. Presses are
 * mapped to an action and offered to the level, with a fallback when it does not take them. Mouse
 * moves just set a flag; mouse_update later casts the ray and reports the timed interest. Stick
 * positions become single steps, limited by the last position and the time of the last step.
 */
#include "game/cgame/menu_input.h"

#include <cmath>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/log/log.h"
#include "core/u_core.h"
#include "game/level/input_actions.h"
#include "game/cameras/ccamera_base.h"
#include "menu/ui_mouse_cursor.h"
#include "objects/base/base_npc.h"
#include "objects/kinds/centity.h"
#include "physics/forms/cform.h"
#include "physics/world/physics_world.h"
#include "physics/world/ray_front.h"
#include "uRender/fonts/subtitle_manager.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/services/xbox_state.h"

namespace {

igame_hud* game_hud()
{
    return g_game ? g_game->hud : nullptr;
}

constexpr char pad_delay_chunk[] = "content\\scripts\\joystick_delay.bin";

bool gamepad_in_use()
{
    return xbox_state::instance && xbox_state::instance->gamepad_mode();
}

// The level's input is offered only while a level exists that is not busy
// with the profile's data.
igame_level* offering_level()
{
    // Null makes the key and pad handlers drop the event.
    return g_level && !g_level->loading_profile_data() ? g_level : nullptr;
}

gtl::weak_ptr<uobject> controlled_object_ref()
{
    return gtl::weak_ptr<uobject>(g_level ? g_level->controlled_entity() : nullptr);
}

bool is_dpad_key(int key)
{
    // Relies on the four d-pad keys being consecutive, with up first and right last.
    return key >= int(uinput::key_pad_dpad_up) && key <= int(uinput::key_pad_dpad_right);
}

// Meant for keys that passed is_dpad_key; whatever is not up, down or left comes out as right.
int dpad_action(int key)
{
    switch (u32(key)) {
    case uinput::key_pad_dpad_up:
        return input_action::x_dpad_up;
    case uinput::key_pad_dpad_down:
        return input_action::x_dpad_down;
    case uinput::key_pad_dpad_left:
        return input_action::x_dpad_left;
    default:
        return input_action::x_dpad_right;
    }
}

// An axis crosses the step when its previous and current deflections lie on
// different sides of it.
bool crossed(float previous, float current)
{
    const float was = std::fabs(previous);
    const float is = std::fabs(current);
    // The sign is ignored: with a step of 0.5, going from 0.2 to 0.8 crosses, going from 0.8 to
    // -0.8 does not. Both comparisons are strict, so a value exactly on the step counts as
    // crossing.
    return !(was < menu_input::step && is < menu_input::step) && !(was > menu_input::step && is > menu_input::step);
}

bool waiting_for_content()
{
    return engine.state() == cengine::state_loading && core.download_wait.load() != 0;
}

} // namespace

// The step clock starts at the present time, so the first step waits for pad_delay unless the
// stick is reported at rest before.
menu_input::menu_input() : last_step_time(engine.timing().engine_time())
{
    // A game made without the engine's configuration (a tool, a test) keeps
    // the default.
    if (!engine.created())
        return;
    char name[] = "content\\scripts\\joystick_delay.bin";
    const gtl::intrusive_ptr<vfs::ireader> chunk = engine.load_config(name);
    u_archive_ptr in = chunk->size() > 0 ? create_u_archive_stream(chunk) : nullptr;
    if (!in) {
        rlog("!G menu input: \"%s\" is missing or empty; the pad repeats every %u ms", pad_delay_chunk, pad_delay);
        return;
    }
    pad_delay = read_pad_delay(*in, pad_delay);
}

menu_input::~menu_input()
{
    // Without this g_input could go on calling a receiver that no longer exists.
    if (g_input)
        g_input->release(this);
}

u32 menu_input::read_pad_delay(u_archive& in, u32 fallback)
{
    const u32 delay = in.r_u32(0, "joystick_delay");
    // Asked after the read, because a file that is too short shows itself there; the value read is
    // then not used.
    if (!in.failed())
        return delay;
    rlog("!G menu input: \"%s\" is cut short; the pad repeats every %u ms", pad_delay_chunk, fallback);
    return fallback;
}

// ---- capture ----------------------------------------------------------------

void menu_input::capture_state()
{
    if (captured)
        return;
    // A stick that is already pushed over the step at capture then counts as crossing it.
    previous_stick = {0, 0};
    if (g_input)
        g_input->capture(this, 0);
    captured = 1;
}

void menu_input::release_state()
{
    if (g_input)
        g_input->release(this);
    captured = 0;
}

void menu_input::r_on_capture()
{
    // The first camera_update after the capture measures from here and not from a position left
    // over from an earlier one, which would make the camera jump.
    if (game_hud())
        previous_mouse = game_hud()->get_cursor_pos_i();
}

// ---- keys -------------------------------------------------------------------

void menu_input::r_on_key_press(int action, int key, int, int)
{
    if (!offering_level())
        return;
    const int adapted = subtitle_manager::adapt_key(key);
    bool fire = false;
    // While a map load waits for the level's content, Escape and B give the
    // wait up.
    if (waiting_for_content() && (adapted == int(uinput::key_escape) || adapted == int(uinput::key_pad_b))) {
        engine.loader_skip_wait();
        return;
    }
    // These fixed keys win over the player's bindings: Return enters the menu whatever action it
    // is bound to. The bound action is looked at just for the remaining keys.
    if (adapted == int(uinput::key_return))
        action = input_action::menu_enter;
    else if (adapted == int(uinput::key_pad_start))
        action = input_action::changemenumap;
    else if (adapted == int(uinput::key_pad_a))
        fire = true;
    else if (adapted == int(uinput::key_pad_b))
        action = input_action::wpn_aim;
    else if (action == input_action::retranslate) {
        console()->execute_deferred("retranslate");
        return;
    } else if (action == input_action::wpn_fire)
        fire = true;
    // For a firing key the action that came in is replaced by wpn_fire, so pad A fires even when
    // it is bound to something else.
    offer_press(fire ? input_action::wpn_fire : action, adapted, fire);
}

void menu_input::offer_press(int action, int adapted, bool fire)
{
    // Used untested: r_on_key_press has already left when there is no level to offer to.
    igame_level* level = g_level;
    const gtl::weak_ptr<uobject> object = controlled_object_ref();
    if (fire && gamepad_in_use()) {
        // In gamepad mode only the pad's A fires; a mouse button bound to
        // firing offers nothing.
        if (adapted == int(uinput::key_pad_a) &&
            level->on_key_connect_point(input_action::wpn_fire, 1, int(uinput::key_pad_a), object, 0))
            return;
    } else if (level->on_key_connect_point(action, 1, adapted, object, 0)) {
        return;
    }
    // A d-pad key the level did not take under its bound action is offered once more as a plain
    // direction.
    if (is_dpad_key(adapted))
        level->on_key_connect_point(dpad_action(adapted), 1, adapted, object, 0);
    // Quit and the map change are defaults, reached when the level did not take the press as
    // offered above.
    if (action == input_action::quit) {
        release_state();
        if (game_hud())
            game_hud()->ui_mode(0);
    } else if (action == input_action::changemenumap) {
        level->on_changemenumap();
    }
}

void menu_input::r_on_key_release(int action, int key, int, int)
{
    igame_level* level = offering_level();
    if (!level)
        return;
    const gtl::weak_ptr<uobject> object = controlled_object_ref();
    // The second argument is 1 for a press and 2 for a release. The d-pad fallback is the same as
    // for a press.
    if (!level->on_key_connect_point(action, 2, key, object, 0) && is_dpad_key(key))
        level->on_key_connect_point(dpad_action(key), 2, key, object, 0);
}

// ---- mouse ------------------------------------------------------------------

void menu_input::r_on_mouse_move(float, float, int, int)
{
    if (gamepad_in_use())
        return;
    if (game_hud())
        game_hud()->update_cursor_move();
    // Many moves may arrive between two updates; the flag reduces them to one ray cast in
    // mouse_update.
    mouse_moved = 1;
}

void menu_input::mouse_update()
{
    if (mouse_moved) {
        ray_cast(false);
        mouse_moved = 0;
    }
    centity* current = interest.get();
    // A time of 0 means that nothing is due. The signed difference survives the clock's wrap: a
    // time of 0xFFFFFFFB seen at 5 gives 10, so it is due.
    if (current && interest_time != 0 && s32(engine.timing().engine_time() - interest_time) >= 0) {
        // Cleared before the call, so the entity is told once and a new time set by its handler is
        // not lost.
        interest_time = 0;
        current->on_mouse_interest();
    }
}

void menu_input::camera_update(const _vec2<float>& mouse)
{
    uobject* controlled = g_level ? g_level->controlled_entity() : nullptr;
    base_npc* body = controlled ? controlled->dcast_base_npc() : nullptr;
    // Leaving here keeps previous_mouse, so the next call that gets through covers the whole
    // movement since.
    if (!body || !body->active_camera || !game_hud())
        return;
    // The movement is a fraction of a 1024 by 768 screen, taken as old minus new: from x 600 to 88
    // gives 0.5, and a move to the right is negative.
    float dx = (previous_mouse.x - mouse.x) / 1024;
    float dy = (previous_mouse.y - mouse.y) / 768;
    // The cameras turn the other way round from the head.
    float pitch = -body->head.x;
    float yaw = -body->head.y;
    const float roll = -body->head.z;
    const float factor = game_hud()->camera_move_coef();
    body->active_camera->update_yaw(yaw, dx, 0, factor);
    body->active_camera->update_pitch(pitch, dy, 0, factor);
    // The second negation returns to the head's own sense. Roll is not touched in between, so
    // head.z goes back as it was.
    body->head_angles(-pitch, -yaw, -roll);
    previous_mouse = mouse;
}

void menu_input::ray_from_mouse(_vec3<float>& origin, _vec3<float>& direction, const _vec2<int>& mouse) const
{
    (void)ui_mouse_cursor::ray_through_viewport(origin, direction, {float(mouse.x), float(mouse.y)},
                                                float(engine.render_width), float(engine.render_height));
}

bool menu_input::ray_entity(gtl::weak_ptr<centity>& out)
{
    // Without a HUD the ray goes through the corner at 0, 0.
    const _vec2<float> cursor = game_hud() ? game_hud()->get_cursor_pos_p() : _vec2<float>{0, 0};
    _vec3<float> origin = {0, 0, 0};
    _vec3<float> direction = {0, 0, 0};
    ray_from_mouse(origin, direction, {int(cursor.x), int(cursor.y)});
    uobject* controlled = g_level ? g_level->controlled_entity() : nullptr;
    uspatial::ray_defs ray;
    ray.origin = origin;
    ray.dir = direction;
    ray.range = pick_range;
    ray.options = pick_options;
    ray.query_flags = pick_flags;
    uspatial::rq_result hit;
    if (!uspatial::ray_pick(ray, nullptr, hit, gtl::weak_ptr<uobject>(controlled)))
        return false;
    icform* form = hit.form.get();
    uobject* object = form ? form->owner.get() : nullptr;
    centity* entity = object ? object->dcast_centity() : nullptr;
    // A hit on something that is not an entity sets out to null and returns false; when the ray
    // hits nothing, out is left as it was.
    out = gtl::weak_ptr<centity>(entity);
    return entity != nullptr;
}

void menu_input::current_interest(const gtl::weak_ptr<centity>& entity)
{
    // Kept aside because interest is replaced before the old entity is told, so its handler
    // already finds the new one.
    const gtl::weak_ptr<centity> before = interest;
    interest = entity;
    if (centity* old = before.get())
        old->on_mouse_interest_end();
    else if (interest_time != 0)
        interest_time = 0;
}

void menu_input::ray_cast(bool flag)
{
    if (!g_level)
        return;
    gtl::weak_ptr<centity> picked;
    const gtl::weak_ptr<uobject> object = controlled_object_ref();
    if (ray_entity(picked)) {
        current_interest(picked);
        g_level->on_menu_item_interest(object, gtl::weak_ptr<uobject>(picked.get()), flag);
    } else {
        // A miss is reported too, with a null entity and with the flag false whatever the caller
        // passed.
        current_interest(nullptr);
        g_level->on_menu_item_interest(object, nullptr, false);
    }
}

// ---- pad ----------------------------------------------------------------------

void menu_input::r_on_pad(float lx, float ly, float rx, float ry, float, float)
{
    igame_level* level = offering_level();
    if (!level)
        return;
    const bool swapped = g_input && g_input->swap_left_right_thumbs();
    // With swapped thumbs the right stick does the stepping; the other stick is not read here.
    float x = swapped ? rx : lx;
    float y = swapped ? ry : ly;
    const u32 now = engine.timing().engine_time();
    // With a delay of 200 the step time is put 201 back, which already passes the strict test
    // below. Unsigned arithmetic keeps this right when the clock is near 0.
    if (std::fabs(x) < rest && std::fabs(y) < rest) {
        // The next deflection steps at once.
        last_step_time = now - 1 - pad_delay;
        previous_stick = {x, y};
        return;
    }
    // The horizontal axis wins, so a diagonal push of 0.9 and 0.9 steps sideways and not down or
    // up as well.
    if (std::fabs(x) > rest)
        y = 0;
    const bool any_crossed = crossed(previous_stick.x, x) || crossed(previous_stick.y, y);
    // Updated even when no step follows: a crossing within the delay is dropped, not made up
    // later, and a stick held still beyond the step gives no further steps.
    previous_stick = {x, y};
    if (now - last_step_time > pad_delay && any_crossed) {
        level->on_pad_connect_point(x, y, controlled_object_ref());
        last_step_time = now;
    }
}
