#pragma once
// The multiplayer controls of the menus: the status strip (type 35, a row
// of localized labels), the friends list (36), the chat (37, a text input
// under a frame of the newest messages) and the match summary (38).
//
// Here is what the kinds are: their numbers, their casts, their parts and
// what they own. Their records, drawing and input join with the network
// game's pages; until then the factory makes none (control_factory.h).
//
// Threads: as every control (ui_control.h).

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "menu/controls/ui_local_label.h"
#include "menu/controls/ui_quad_frame.h"
#include "menu/controls/ui_text_input.h"

namespace umainmenu {

class ui_mp_status final : public ui_control {
public:
    static constexpr control_type type_number = 35;

    // A label of the strip and the gap before it (design units).
    struct label_record {
        ui_local_label label{nullptr};
        float indent = 0;
        u8 source = 0;
    };

    explicit ui_mp_status(ui_menu* page) : ui_control(page) {}
    ~ui_mp_status() override;

    control_type type() const override { return type_number; }
    ui_mp_status* dcast_ui_mp_status() override { return this; }

    // Owned records (a label is not copied or moved).
    u_vector<label_record*> labels;
};

class ui_mp_friends final : public ui_control {
public:
    static constexpr control_type type_number = 36;

    explicit ui_mp_friends(ui_menu* page) : ui_control(page) {}

    control_type type() const override { return type_number; }
    ui_mp_friends* dcast_ui_mp_friends() override { return this; }
};

class ui_mp_chat final : public ui_text_input {
public:
    static constexpr control_type type_number = 37;

    // A posted message: who sent it and its text.
    struct chat_message {
        str_shared sender;
        str_shared text;
    };

    explicit ui_mp_chat(ui_menu* page) : ui_text_input(page), chat_frame(nullptr), text_label(nullptr) {}

    control_type type() const override { return type_number; }
    ui_mp_chat* dcast_ui_mp_chat() override { return this; }

    // The message area and the template of its lines; neither is a page
    // control.
    ui_quad_frame chat_frame;
    ui_local_label text_label;
    u_vector<chat_message> messages;
};

class ui_mp_summary final : public ui_control {
public:
    static constexpr control_type type_number = 38;

    explicit ui_mp_summary(ui_menu* page) : ui_control(page) {}

    control_type type() const override { return type_number; }
};

} // namespace umainmenu
