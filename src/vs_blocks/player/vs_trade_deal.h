#pragma once
// vs::trade_deal ("trade/deal"): the action that completes a purchase in a
// trade scene. The graph links the offered object (a weapon on the
// trader's table) to "reference" and fires "commit" once the player has
// chosen to buy it. The deal asks the level's player's inventory for room
// ("toomany" without), takes the trade-in value of the weapon the player
// carries in the offer's slot off the block's "cost" (none for the fast
// slots 0, 3 and 9), and with enough money spends the price (a negative
// price pays the difference back as money ammunition), tells the item it
// was bought (hud_show) and fires "success"; else "nomoney". The deal
// moves no item: the take-item and purge-slot blocks do that on
// "success".
//
// "activate" (deferred, as every action's) prepares the offer for the
// screen: a magazine weapon's rounds come out, the HUD's weapons are put
// away and the weapon trade screen opens without a scene.
//
// Level data after the action's: "cost" u32, "wpn_name" and "wpn_desc"
// stringz (kept, read by nothing). A cost above 2^31 - 1 would turn the
// price negative and pay the player: it is kept at 2^31 - 1 with a "!G"
// line. Prices are worked out in 64 bits.
//
// Pins: inputs "activate", "commit"; outputs "reference", "nomoney",
// "success", "toomany". With no player on the level a commit pays and
// signals nothing ("!G").
//
// Threads: the thread that runs the graph (the game thread).

#include "core/strings/str_shared.h"
#include "core/types.h"
#include "objects/vs/vs_action.h"

class cplayer;

namespace vs {

class trade_deal : public action {
public:
    static constexpr u32 cost_limit = 0x7FFFFFFF;

    pin_output nomoney, success, toomany;
    pin_input commit_input{this, on<&trade_deal::commit>{}};

    u32 cost = 0;
    str_shared wpn_name, wpn_desc;

    trade_deal() = default;
    trade_deal(const trade_deal& other) = default;

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;

    // The deal, at once on the signalling thread.
    void commit();
    // What `object` would earn in trade-in from `player` (0 unless it is an
    // inventory item whose slot holds a weapon of the player's, fast slots
    // excepted) and the player's money.
    static void calc_costs(uobject* object, cplayer& player, s64& trade_in, s64& money);
    void execute(const gtl::weak_ptr<uobject>& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

} // namespace vs
