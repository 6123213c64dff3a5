/*
 * Owns the menu pages and keeps the open ones as a stack linked by parent and child, with m_active
 * on top. Pages are found by name and opened over the active one; activate() and deactivate() do
 * the linking and switch the menu particles. Overlays are kept in a separate list beside the
 * stack. on_frame() runs the top page and the overlays, while render() draws the stack from the
 * bottom up under a spin lock. One manager is made on first use by mainmenu(), and install() can
 * put another in its place.
 */
#include "menu/menu_manager.h"

#include <SDL.h>

#include <algorithm>

#include "core/log/log.h"
#include "core/threading/thread.h"
#include "core/u_core.h"
#include "menu/controls/ui_control.h"
#include "menu/controls/ui_hint.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"
#include "uRender/front/server.h"

namespace {

s32 g_show_game_ui = 1;
uconsole::cmd_integer s_show_game_ui("show_game_ui", 3, &g_show_game_ui, 0, 1);
// Nothing reads it: the safe area draws nothing.
s32 g_dbg_safe_area = 0;
uconsole::cmd_integer s_dbg_safe_area("dbg_safe_area", 3, &g_dbg_safe_area, 0, 1);
// The storage of "show_user_nickname"; one variable for every manager.
bool g_show_user_nickname = false;
uconsole::cmd_bool s_show_user_nickname("show_user_nickname", 3, &g_show_user_nickname);

// The page kind of quick hints, refused while they are off.
constexpr u8 hints_page_type = 3;
constexpr u8 dead_page_type = 7;
// This id stands for a choice, not a scheme: get_color_scheme() turns it into 1 or 2 by the
// current level.
constexpr u8 level_color_scheme = 3;
// A flat page's kind and the menu_flags bit that keeps it from being flat.
constexpr u8 flat_page_type = 0;
constexpr u32 flag_not_flat = 0x4;
constexpr float design_width = 1024;

igame_hud* hud()
{
    return g_game ? g_game->hud : nullptr;
}

void play_particles(const str_shared& name)
{
    if (igame_hud* shown = hud())
        shown->play_menu_particles(name, nullptr);
}

void stop_particles(const str_shared& name)
{
    if (igame_hud* shown = hud())
        shown->stop_menu_particles(name);
}

void show_cursor(bool shown)
{
    // Relative mouse mode hides the cursor and reports only movement. Without SDL's video part
    // there is no cursor to switch.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_SetRelativeMouseMode(shown ? SDL_FALSE : SDL_TRUE);
}

} // namespace

bool umainmenu::quick_hints_enabled()
{
    // Hints count as on when there is no console or the variable isn't registered.
    const uconsole::cmd_integer* variable = console() ? console()->get_integer("g_quick_hints") : nullptr;
    return !variable || variable->get_value() != 0;
}

umainmenu::menu_manager* g_mainmenu = nullptr;

namespace {
// The manager mainmenu() made, kept apart from a stand-in a test installs
// over it.
umainmenu::menu_manager* s_made = nullptr;
} // namespace

umainmenu::menu_manager* mainmenu()
{
    // s_made is still null while the constructor runs, so nothing called from the constructor may
    // ask for mainmenu(): it would start building another manager.
    if (!g_mainmenu) {
        if (!s_made)
            s_made = new umainmenu::menu_manager;
        umainmenu::install(s_made);
    }
    return g_mainmenu;
}

namespace umainmenu {

namespace {

// The buttons' plain handlers: "show_menu" opens the page its argument
// names over the active one, "close_menu" closes the button's page as its
// close keys do (its confirm handler asked).
void show_menu_handler(ui_control* control, const str_shared& page)
{
    (void)control;
    (void)mainmenu()->show(page, {});
}

void close_menu_handler(ui_control* control, const str_shared& argument)
{
    (void)argument;
    if (ui_menu* page = control ? control->menu() : nullptr)
        page->deactivate(false, false);
}

// "execute_console_cmd_handler" queues its argument as a console line for
// the next frame: the line may unload the level and its pages, the
// button's own among them, which must not happen under the press.
void execute_console_cmd_handler(ui_control* control, const str_shared& line)
{
    (void)control;
    // The line is passed as an argument to "%s" so that a percent sign in it isn't read as a
    // format.
    if (line.size() != 0 && console())
        console()->execute_deferred("%s", line.c_str());
}

} // namespace

menu_manager::menu_manager()
{
    // The built-in handlers are registered here, ahead of other callers. Since the first
    // registration of a name wins, a later one under these three names is dropped.
    m_wait_circle.flags |= ::ui_item::flag_real_time;
    register_control_handler(str_shared("show_menu"), control_handler(&show_menu_handler));
    register_control_handler(str_shared("close_menu"), control_handler(&close_menu_handler));
    register_control_handler(str_shared("execute_console_cmd_handler"),
                             control_handler(&execute_console_cmd_handler));
}

menu_manager::~menu_manager()
{
    delete_menus();
}

menu_manager* menu_manager::instance()
{
    return mainmenu();
}

// ---- handlers ------------------------------------------------------------------------------

void menu_manager::register_menu_handler(const str_shared& name, const menu_handler& handler)
{
    (void)m_menu_handlers.add(name, handler);
}

void menu_manager::register_confirm_handler(const str_shared& name, const confirm_handler& handler)
{
    (void)m_confirm_handlers.add(name, handler);
}

void menu_manager::register_control_handler(const str_shared& name, const control_handler& handler)
{
    (void)m_control_handlers.add(name, handler);
}

void menu_manager::register_drawing_handler(const str_shared& name, const drawing_handler& handler)
{
    (void)m_drawing_handlers.add(name, handler);
}

// ---- pages -----------------------------------------------------------------------------------

ui_menu* menu_manager::find(const str_shared& menu)
{
    // If two pages share a name, the one earlier in the list is found.
    for (ui_menu* page : m_menus)
        if (page->name == menu)
            return page;
    return nullptr;
}

ui_menu* menu_manager::show(const str_shared& menu, const gtl::weak_ptr<uobject>& owner)
{
    // Answers null both for an unknown name, which is logged, and for a hints page while hints are
    // off, which isn't.
    ui_menu* page = find(menu);
    if (!page) {
        rlog("!G menu '%s' is missing", menu.c_str() ? menu.c_str() : "");
        return nullptr;
    }
    if (page->type() == hints_page_type && !umainmenu::quick_hints_enabled())
        return nullptr;
    open_page(*page, owner);
    return page;
}

void menu_manager::open_page(ui_menu& page, const gtl::weak_ptr<uobject>& owner)
{
    if (g_input)
        g_input->set_vibration_camera(0, 0);
    page.activate(false, m_active, owner, false);
    show_cursor(true);
}

void menu_manager::notification(const str_shared& name)
{
    // Unlike open_page(), this leaves the cursor and the vibration alone, and an unknown name
    // passes without a log line.
    if (ui_menu* page = find(name))
        page->activate(true, m_active, gtl::weak_ptr<uobject>(), false);
}

void menu_manager::hide(const str_shared& menu)
{
    // Only the active page can be closed by name; a page further down the stack stays open.
    ui_menu* page = active_menu();
    if (page && page->name == menu)
        page->deactivate(false, false);
}

void menu_manager::hide()
{
    // Each deactivation unlinks the top, so the loop ends; a page that
    // would not unlink itself is cut loose to keep it from spinning.
    while (ui_menu* page = m_active) {
        page->deactivate(true, false);
        if (m_active == page)
            deactivate(page);
    }
}

void menu_manager::hide_active_menu()
{
    if (ui_menu* page = active_menu())
        page->deactivate(true, false);
}

void menu_manager::deactivate_all()
{
    m_overlays.clear();
    hide();
}

bool menu_manager::is_overlay(const ui_menu* page) const
{
    return std::find(m_overlays.begin(), m_overlays.end(), page) != m_overlays.end();
}

void menu_manager::show_icon(const str_shared& menu, const gtl::weak_ptr<uobject>& owner)
{
    ui_menu* page = find(menu);
    if (!page) {
        rlog("!G menu '%s' is missing", menu.c_str() ? menu.c_str() : "");
        return;
    }
    // A page already listed isn't added again, as it would then get on_frame() twice per frame.
    if (is_overlay(page))
        return;
    // The null in place of m_active keeps an overlay off the stack.
    page->activate(false, nullptr, owner, true);
    (void)grown(m_overlays.push_back(page), "menu overlays");
}

void menu_manager::hide_icon(const str_shared& menu)
{
    const ui_menu* page = find(menu);
    if (page)
        m_overlays.erase_fast_every(page);
}

bool menu_manager::is_default_active() const
{
    return m_active && m_active->name == str_shared("default");
}

bool menu_manager::is_message_showing() const
{
    return m_active && m_active->name == str_shared("message_menu");
}

bool menu_manager::is_dead_menu_show() const
{
    return m_active && m_active->page_type == dead_page_type;
}

void menu_manager::force_nickname(bool on)
{
    // The same storage as the console variable, so either one overwrites the other's value.
    g_show_user_nickname = on;
}

bool menu_manager::show_user_nickname() const
{
    return g_show_user_nickname;
}

// ---- the stack ---------------------------------------------------------------------------------

bool menu_manager::is_flat(const ui_menu* page)
{
    return page && page->page_type == flat_page_type && (page->menu_flags & flag_not_flat) == 0;
}

void menu_manager::activate(ui_menu* page)
{
    // Particles run behind flat pages only. They start when a flat page opens over nothing or over
    // a page that isn't flat, and simply keep running from one flat page to another. The test
    // needs the old m_active, so it comes before the linking.
    if (!is_flat(page))
        stop_particles(m_particles);
    else if (!is_flat(m_active))
        play_particles(m_particles);
    // The page must not be on the stack yet: a page that became its own parent would leave
    // render() without a bottom to reach.
    if (m_active)
        m_active->child = page;
    page->parent = m_active;
    m_active = page;
}

void menu_manager::deactivate(ui_menu* page)
{
    ui_menu* parent = page->parent;
    // The mirror of activate(): the particles stop unless the page underneath is flat, and start
    // again only if the closing page had stopped them.
    if (!is_flat(parent))
        stop_particles(m_particles);
    else if (!is_flat(page))
        play_particles(m_particles);
    if (parent)
        parent->child = nullptr;
    if (m_active == page)
        m_active = parent;
    show_cursor(false);
}

void menu_manager::delete_menus()
{
    // Overlays hold the input too: they let it go before they are deleted.
    for (ui_menu* overlay : m_overlays)
        overlay->deactivate(true, false);
    m_overlays.clear();
    // The stack is taken apart while its pages still exist, because closing a page touches its
    // parent.
    hide();
    for (ui_menu* page : m_menus)
        delete page;
    m_menus.clear();
    m_active = nullptr;
}

// ---- the frame -----------------------------------------------------------------------------------

void menu_manager::on_frame()
{
    if (m_active)
        m_active->on_frame();
    // The list is walked by index with its size read again each time, so an overlay may show or
    // hide an icon from its own on_frame(); an iterator might not survive that.
    for (u32 i = 0; i < m_overlays.size(); ++i)
        m_overlays[i]->on_frame();
}

void menu_manager::lock_render()
{
    // 0 is free and -1 is held. The lock isn't recursive: a thread that takes it twice waits for
    // itself forever.
    s32 expected = 0;
    while (!m_render_lock.compare_exchange_weak(expected, -1, std::memory_order_acquire)) {
        // A failed exchange writes the value it found into expected, so it must be put back to 0
        // or the next try could match a held lock.
        expected = 0;
        threading::yield(0);
    }
}

void menu_manager::unlock_render()
{
    m_render_lock.store(0, std::memory_order_release);
}

void menu_manager::fill_rect(float x, float y, float w, float h, u32 colour, u32 align) const
{
    static constexpr float least_side = 0.00001f;
    // Written as negated comparisons so that a NaN side is rejected too, along with zero and
    // negative ones.
    if (!(w >= least_side) || !(h >= least_side))
        return;
    ::ui_item fill = m_fill_segment;
    fill.rect = {x, y, w, h};
    fill.icon_scale = {1, 1};
    fill.rotate = fill.rotate_speed = 0;
    // Clears the template's fit and alignment bits before the caller's alignment is applied.
    fill.flags = u16(fill.flags & ~(u16(7) << ::ui_item::flag_fit_shift) & ~u16(0xF << ::ui_item::flag_h_alignment_shift));
    fill.screen_align(align);
    fill.draw(1.0f, nullptr, -1.0f, &colour);
}

gtl::intrusive_ptr<urender::font> menu_manager::find_font(const str_shared& name)
{
    // Fonts are made once per name and then shared. A failed creation isn't stored, so a later
    // call tries again.
    if (const gtl::intrusive_ptr<urender::font>* cached = m_fonts.find(name))
        return *cached;
    gtl::intrusive_ptr<urender::font> made = g_render ? g_render->create_font(name) : nullptr;
    if (made)
        (void)m_fonts.add(name, made);
    return made;
}

void menu_manager::release_render_resources()
{
    // The pages are deleted here, not just closed, so pointers to them from find() or show() are
    // dead afterwards. Clearing the fonts drops the cache's own references; a font held elsewhere
    // lives on.
    delete_menus();
    m_fonts.clear();
}

void menu_manager::refresh_options()
{
    lock_render();
    // The option list joins with the options' own pages.
    unlock_render();
}

void menu_manager::render()
{
    // Held for the whole pass, so a page's render() must not call anything that takes the lock,
    // such as refresh_options().
    lock_render();
    ui_menu* bottom = m_active;
    while (bottom && bottom->parent)
        bottom = bottom->parent;
    _matrix screen = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    if (g_render)
        g_render->get_2d_matrix(screen);
    // A page on an object draws on the object's corners, seen by the camera.
    const _matrix& view_projection = engine.camera().view_projection;
    // From the bottom up, so that later pages cover those they were opened over.
    for (ui_menu* page = bottom; page; page = page->child) {
        _matrix placed;
        page->render(page->world_screen_matrix(view_projection, placed) ? placed : screen);
    }
    unlock_render();
}

void menu_manager::draw_wait_circle() const
{
    ::ui_item circle = m_wait_circle;
    circle.rect = {224, 224, 64, 64};
    circle.flags = u16((circle.flags & 0xF03C) | 0x401);
    circle.draw(1.0f, nullptr, -1.0f, nullptr);
}

bool menu_manager::shown_page(str_shared& name, u8& flags)
{
    const ui_menu* active = active_menu();
    // With no active page, name and flags keep what the caller had in them.
    if (!active)
        return false;
    name = active->name;
    flags = active->flags;
    return true;
}

// ---- the message box ---------------------------------------------------------------------------

void menu_manager::show_message(const locale& text, const control_handler& on_ok, const str_shared& command,
                                u32 buttons, bool flag, bool* answer)
{
    if (console())
        console()->hide();
    ui_menu* page = find(str_shared("message_menu"));
    if (!page) {
        rlog("!G menu 'message_menu' is missing");
        // A caller that waits for the answer gets a definite no when the box can't be shown.
        if (answer)
            *answer = false;
        return;
    }
    if (ui_control* message = page->get_control_by_name(str_shared("message")))
        if (ui_hint* hint = message->dcast_ui_hint())
            hint->set_locale(text);
    static const char* const names[] = {"btn_ok", "btn_cancel", "btn_yes", "btn_no"};
    // Bit i of buttons shows the i-th name: 12, binary 1100, shows btn_yes and btn_no and hides
    // the other two.
    for (u32 i = 0; i < 4; ++i)
        if (ui_control* button = page->get_control_by_name(str_shared(names[i])))
            button->visible((buttons >> i & 1) != 0);
    if (ui_control* ok = page->get_control_by_name(str_shared("btn_ok"))) {
        // The page is reused, so a position centred for an earlier message is undone first. A lone
        // OK button 200 units wide then lands at (1024 - 200) / 2 = 412.
        ok->reset_position();
        if (buttons == 0 || buttons == button_ok)
            ok->position((design_width - ok->size().x) * 0.5f, ok->position().y);
    }
    // Set before activate(), so that the page opens with this message's data. The page keeps the
    // answer pointer, so the bool behind it must outlive the box.
    page->message_flag = flag;
    page->message_ok = on_ok;
    page->message_command = command;
    page->message_answer = answer;
    page->activate(false, m_active, gtl::weak_ptr<uobject>(), false);
}

void menu_manager::hide_message()
{
    if (is_message_showing())
        m_active->deactivate(false, false);
}

// ---- the modal run -------------------------------------------------------------------------------

void menu_manager::simulate_run(const str_shared& menu)
{
    // Blocks the caller and runs whole frames itself. The page is read again on each turn, so
    // nothing run from this loop may delete the pages.
    ui_menu* page = show(menu, gtl::weak_ptr<uobject>());
    if (!page)
        return;
    // Ends when the page closes, and also on quit or when the window goes,
    // so that a page that never closes cannot hang the program.
    while (page->is_active() && !g_application_must_quit) {
        const u32 started = engine.timing().real_ms();
        SDL_Event event;
        // Takes every waiting SDL event off the queue; apart from quit they are dropped here.
        while (SDL_WasInit(SDL_INIT_VIDEO) && SDL_PollEvent(&event))
            if (event.type == SDL_QUIT)
                g_application_must_quit = true;
        if (g_input)
            (void)g_input->update(nullptr);
        on_frame();
        if (g_render) {
            g_render->render(urender::server::pm_final);
            g_render->update();
        }
        // Both job queues are run until they are empty, as the blocked caller can't get to them.
        while (engine.pool().execute_nrm()) {
        }
        while (engine.pool().execute_sep()) {
        }
        const s32 elapsed = s32(engine.timing().real_ms() - started);
        // Waits three quarters of what is left of 16 ms, but at least 1 ms: 12 after an instant
        // frame, 6 after one of 8 ms, 1 from 16 ms on. The elapsed time is signed so that a long
        // frame gives a negative number and not a huge wait.
        threading::yield(u32(std::max(1, (48 - 3 * elapsed) / 4)));
    }
}

// ---- queries ----------------------------------------------------------------------------------------

const color_scheme* menu_manager::get_color_scheme(u8 id, u32* index) const
{
    if (id == level_color_scheme) {
        if (!g_level)
            return nullptr;
        // The menu level uses scheme 1 and other levels use 2. With no level loaded the answer is
        // null and index isn't written.
        id = g_level->name() == core.menu_level() ? 1 : 2;
    }
    for (u32 i = 0; i < m_color_schemes.size(); ++i)
        if (m_color_schemes[i].id == id) {
            if (index)
                *index = i;
            return &m_color_schemes[i];
        }
    // An id that isn't found gives an index one past the last scheme.
    if (index)
        *index = m_color_schemes.size();
    return nullptr;
}

bool menu_manager::is_show_hud() const
{
    // The switch hides the HUD only in a running game with no page open and outside the menu
    // level.
    if (g_show_game_ui != 0 || m_active)
        return true;
    if (g_level && g_level->name() == core.menu_level())
        return true;
    return engine.state() != cengine::state_running;
}

// ---- the respawn screen -------------------------------------------------------------------------

void menu_manager::set_resp_data(u32 time, bool locked, bool allowed, bool finished, bool buy, u32 cost,
                                 float buy_time, u8 buy_coeff, float buy_cost_coeff, bool ctf, u32 max_time)
{
    // Only the change from unlocked to locked resets the purchases and notes the time; repeated
    // calls while locked leave both alone. It compares with the old resp, so it must come before
    // the assignment.
    if (locked && !resp.locked) {
        resp_purchases = 0;
        resp_locked_at = engine.timing().engine_time();
    }
    resp = {time, locked, allowed, finished, buy, cost, buy_time, buy_coeff, buy_cost_coeff, ctf, max_time};
}

void menu_manager::set_resp_allow(bool allow, const char* caller)
{
    // The flag is stored in any case; only the log line depends on the respawn screen being in
    // use.
    resp_allow = allow;
    if (respawn_screen_in_use())
        rlog("Allow respawn [%d], called from [%s]", int(allow), caller ? caller : "");
}

void install(menu_manager* menus)
{
    // Null brings back the manager that mainmenu() made, or leaves none if there is none. The
    // renderer is told of the same choice, so both use one manager.
    g_mainmenu = menus ? menus : s_made;
    urender::install_menu_drawing(g_mainmenu);
}

void destroy()
{
    menu_manager* made = s_made;
    // Cleared before install(nullptr), whose fallback would otherwise put back the manager about
    // to be deleted. A different manager installed over it stays in place.
    s_made = nullptr;
    if (g_mainmenu == made)
        install(nullptr);
    delete made;
}

void release_render_resources()
{
    mainmenu()->release_render_resources();
}

} // namespace umainmenu

bool is_game_ui_enabled()
{
    // The bare switch, without the exceptions that is_show_hud() makes.
    return g_show_game_ui != 0;
}
