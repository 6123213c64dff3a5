#pragma once
// The faces of the script triggers that hear the player's input through the
// level (clevel_input.cpp): key and pad input, menu events, and navigation
// with its use round trip. Each trigger adds itself to the level's list of
// its kind when it links and removes itself when it unlinks; the level
// never owns it. All calls come on the main thread, from the input
// manager's dispatch or from the menus. The faces are declared here, beside
// the level that calls them; the trigger blocks of the block library, a
// layer above, implement them.

#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "menu/menu_events.h"

class uobject;

namespace vs {

class trigger_input {
public:
    virtual ~trigger_input() = default;
    // An action pressed (kind 1) or released (kind 2), bit value 4 added by
    // some callers; `repeat` is 1 when the state did not change. True when
    // the trigger handled it.
    virtual bool trigger(int action, u32 kind, const gtl::weak_ptr<uobject>& object, int repeat) = 0;
};

class trigger_menu_event {
public:
    virtual ~trigger_menu_event() = default;
    virtual bool check_event(umainmenu::emenu_events event) const = 0;
    virtual void trigger(umainmenu::emenu_events event, const gtl::weak_ptr<uobject>& object) = 0;
};

class trigger_navigation {
public:
    virtual ~trigger_navigation() = default;
    // True when the trigger handled the key.
    virtual bool key_connect_point(int action, int key) = 0;
    // May change the stick position that the level goes on with.
    virtual void pad_connect_point(float& x, float& y) = 0;
    virtual void navi_item_interest(const gtl::weak_ptr<uobject>& object, const gtl::weak_ptr<uobject>& item,
                                    bool flag) = 0;
    virtual void on_navi_item_select(const gtl::weak_ptr<uobject>& object, u32 index) = 0;
};

class trigger_navi_use {
public:
    virtual ~trigger_navi_use() = default;
    virtual void navi_use(const gtl::weak_ptr<uobject>& object, const gtl::weak_ptr<uobject>& item, bool flag) = 0;
};

} // namespace vs
