#pragma once
// imenu_drawing: what the render passes ask of the main menu, which lives
// in a layer above the renderer (menu/menu_manager.h implements it).
//
// The passes draw the pages shown (render), the pages drawn over the scene
// in a frame with a level (render_special_menu), ask whether a page is shown
// (the system messages wait while one is) and which page that is (its flags
// say whether the screen is cleared first; the loading screen keeps its
// picture under the language and gamma pages).
//
// g_menu_drawing is never null: until the menus install themselves a
// stand-in shows no page. The menus set it with g_mainmenu when they are
// made (umainmenu::install) and set it back to the stand-in before they go.
//
// Threads: the passes call it on the main thread; installing happens at
// start-up and shut-down, while no frame is drawn.

#include "core/strings/str_shared.h"
#include "core/types.h"

struct engine_camera;

namespace urender {

class imenu_drawing {
public:
    // Draws the pages shown, in 2-D.
    virtual void render() {}
    // The pages drawn over the scene in a frame with a level.
    virtual void render_special_menu(const engine_camera& camera) { (void)camera; }
    // A page is shown.
    virtual bool visible() const { return false; }
    // The page shown: its name and flags (bit 7: the renderer clears the
    // screen before it draws the menus); false when none is.
    virtual bool shown_page(str_shared& name, u8& flags)
    {
        (void)name, (void)flags;
        return false;
    }

protected:
    ~imenu_drawing() = default;
};

// Installs the menus the passes draw; null puts the stand-in back.
void install_menu_drawing(imenu_drawing* menus);

} // namespace urender

extern urender::imenu_drawing* g_menu_drawing;
