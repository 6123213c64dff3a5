#pragma once
// An item of the game's interface: a textured rectangle in the HUD's
// coordinates (the storage icon and its background are two of them).
//
// Main thread (drawing).

struct ui_rect {
    float x = 0, y = 0, width = 0, height = 0;
};

class ui_item {
public:
    virtual ~ui_item() = default;

    // Draws the item into `rect` (its own rectangle, or one derived from it).
    virtual void render(const ui_rect& rect) const = 0;

    ui_rect rect;
};
