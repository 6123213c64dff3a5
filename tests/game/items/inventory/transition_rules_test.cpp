// The player inventory state machine's transition rules, row by row: one
// table per request, the typical sequences as chains of steps, the edge
// cases, and every phase combination kept within the phase tables.
//
// States are written as short texts: "shown:p1 gm:0 nv:4 ch:255 medkit
// civil:0x2" (hands empty, hidden:k, showing:k, shown:k, away:k with k sec,
// p1, p2 or map; the three device phases, 255 by default; the one-shots
// running; civil entries by their masks). A target's wish is "shown:k".
// The facts: "drop:N", "silent", "lh_busy" (the left hand busy),
// "mask_unusable", "nv_gone" (the night vision not worn any more). The
// result: the flags in a fixed order (civil notify timer wait drop clear ret
// gm=N ch=N), "" for none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "game/items/inventory/transition_rules.h"

namespace {

using state_t = inventory_player::inventory_state;
using phase = inventory_player::phase;
using request = transition_result::request_id;

// The index is the item value itself: kind_of returns it and describe prints through it, so sec is
// 0, p1 is 1, p2 is 2 and map is 3. Reordering the names would change the state that every text
// stands for.
const char* const kind_names[4] = {"sec", "p1", "p2", "map"};
const char* const hand_names[4] = {"showing", "shown", "away", "hidden"};
// Runs parallel to hand_names: a word found at index i sets the action at index i, and describe
// picks the same indices on the way back. Hidden hands keep their item with no action, which sets
// "hidden:p1" apart from "empty", where there is no item either.
const s32 hand_actions[4] = {phase::starting, phase::done, phase::ending, phase::none};

// Pairs the word used in the texts with a pointer to the state field, so parsing, printing and the
// sweep at the end share one list. A one-shot missing here would be rejected as an unknown word
// and left out of the printed states.
struct one_shot {
    const char* name;
    s32 state_t::*field;
};
// The order matters twice: describe prints running one-shots in this order, which the chains
// compare as raw text, and the sweep picks entries by index, 1 for the medkit and 4 for the
// dynamite.
const one_shot one_shots[7] = {{"filter", &state_t::filter},       {"medkit", &state_t::medkit},
                               {"claymore", &state_t::claymore},   {"heap", &state_t::heap},
                               {"dynamite", &state_t::dynamite},   {"fast_knife", &state_t::fast_knife},
                               {"drop_knife", &state_t::drop_knife}};

// Maps a kind name to its item value by a linear search. An unknown name is recorded as a failure,
// and no_kind is returned so that the caller can go on.
s32 kind_of(const std::string& name)
{
    for (s32 k = 0; k < 4; ++k)
        if (name == kind_names[k])
            return k;
    // The failure is non-fatal, since the fatal ASSERT forms contain a plain return and cannot be
    // used in a function that returns a value.
    ADD_FAILURE() << "no kind " << name;
    return inventory_player::no_kind;
}

// Returns false for a word that is not about the hands, with the state untouched, so that
// parse_state can try it as a device phase or a one-shot. A word such as "gm:0" gets here too: it
// has a colon, but "gm" is no hand name.
bool parse_hands(state_t& s, const std::string& word)
{
    if (word == "empty") {
        s.item = inventory_player::no_kind, s.action = phase::none;
        return true;
    }
    // Everything before the colon has to equal a hand name, so "shown" does not match "showing".
    // For "shown:p1" the colon is at 5, index 0 fails, index 1 matches, and the state becomes item
    // 1 with the action done.
    const auto colon = word.find(':');
    for (u32 i = 0; i < 4 && colon != std::string::npos; ++i)
        if (word.compare(0, colon, hand_names[i]) == 0) {
            // A known hand word with an unknown kind still counts as parsed: kind_of reports it,
            // and parse_state does not report the same word a second time.
            s.item = kind_of(word.substr(colon + 1));
            s.action = hand_actions[i];
            return true;
        }
    return false;
}

// Builds a state word by word, in whatever order the words come. Fields no word mentions keep the
// defaults of state_t, so a text needs to name only what differs from a state with no device and
// no one-shot.
state_t parse_state(const std::string& text)
{
    state_t s;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        if (parse_hands(s, word))
            continue;
        // Tries one "key:value" word: on a prefix match it stores the number and returns true,
        // otherwise it leaves the field alone. Base 0 lets strtoul read decimal phases such as
        // "nv:4" and hexadecimal masks such as "civil:0x2" with the same code.
        const auto number = [&](const char* key, s32& out) {
            const size_t n = std::char_traits<char>::length(key);
            if (word.compare(0, n, key) != 0)
                return false;
            out = s32(std::strtoul(word.c_str() + n, nullptr, 0));
            return true;
        };
        s32 mask = 0;
        // The || chain stops at the first key that matches, so a word writes one field at most.
        // None of the keys is a prefix of another, which keeps the order of the tries free.
        if (number("gm:", s.gasmask) || number("nv:", s.nightvision) || number("ch:", s.charger))
            continue;
        // Each civil word appends its own entry, so a text can hold several. The mask goes through
        // a signed scratch variable because the lambda writes to s32, and is cast back for the
        // entry.
        if (number("civil:", mask)) {
            (void)s.civil.push_back({});
            s.civil.back().civil = u32(mask);
            continue;
        }
        bool found = false;
        for (const one_shot& shot : one_shots)
            if (word == shot.name)
                s.*shot.field = 1, found = true;
        // Without this check a mistyped word in a table row would be dropped silently, and the row
        // would test another state than the one it shows.
        EXPECT_TRUE(found) << "unknown word " << word;
    }
    return s;
}

// Gives the text by which states are compared, so a field not printed here is not compared by the
// tables or chains; civil entries are among those left out. Devices come out as gm, nv, ch
// whatever order they were written in: "shown:sec nv:1 gm:1" is printed as "shown:sec gm:1 nv:1".
std::string describe(const state_t& s)
{
    std::ostringstream out;
    // Both conditions are needed: an item without an action is hidden hands, and an action without
    // an item is an invalid pair, which prints with a question mark, as in "showing:?", instead of
    // passing as empty.
    if (s.item == inventory_player::no_kind && s.action == phase::none)
        out << "empty";
    else {
        // The four indices follow hand_names. An action that is neither starting, done nor ending
        // is printed as hidden. The range check on the next line keeps no_kind from being used as
        // an index.
        const s32 i = s.action == phase::starting ? 0 : s.action == phase::done ? 1 : s.action == phase::ending ? 2 : 3;
        out << hand_names[i] << ':' << (s.item >= 0 && s.item < 4 ? kind_names[s.item] : "?");
    }
    if (s.gasmask != phase::none)
        out << " gm:" << s.gasmask;
    if (s.nightvision != phase::none)
        out << " nv:" << s.nightvision;
    if (s.charger != phase::none)
        out << " ch:" << s.charger;
    for (const one_shot& shot : one_shots)
        if (s.*shot.field)
            out << ' ' << shot.name;
    return out.str();
}

// Turns the decision into flags for comparison. The request is not part of the text, so
// check_table compares it separately and the chains do not see it.
std::string describe(const transition_result& r)
{
    std::ostringstream out;
    // The space is written only once something is already in the stream, so the first flag has no
    // leading space and a result without flags gives an empty string, which the tables write as
    // "".
    const auto flag = [&](bool on, const char* name) {
        if (on)
            out << (out.tellp() > 0 ? " " : "") << name;
    };
    flag(r.civil_check, "civil");
    flag(r.notify, "notify");
    // The schedule is one value, so "timer" and "wait" exclude each other; a schedule that is
    // neither prints nothing.
    flag(r.schedule == inventory_player::fsm_call_now, "timer");
    flag(r.schedule == inventory_player::fsm_wait, "wait");
    flag(r.item_drop, "drop");
    flag(r.clear_civil_copy, "clear");
    flag(r.return_active_item, "ret");
    // keep means that the real target is left alone, so only an actual write is printed. "gm=255"
    // therefore says that the wish itself is withdrawn, while a "gm:" word in a state text is the
    // phase the next state has reached.
    if (r.real_gasmask != transition_result::keep)
        out << (out.tellp() > 0 ? " " : "") << "gm=" << r.real_gasmask;
    if (r.real_charger != transition_result::keep)
        out << (out.tellp() > 0 ? " " : "") << "ch=" << r.real_charger;
    return out.str();
}

// The defaults are the quiet case, which an empty facts text stands for: no drop pending, not
// silent, the left hand free, the mask usable and the night vision still worn. A row names only
// the facts that depart from this.
struct given {
    u32 drop_slot = eslot::none;
    int silent = 0;
    bool left_hand_busy = false, gasmask_usable = true, nightvision_worn = true;
};

// Starts from the defaults and changes one fact per word. An unknown word is a test failure, so a
// misspelt fact cannot turn a row into a test of the default case.
given parse_given(const std::string& text)
{
    given g;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        if (word.compare(0, 5, "drop:") == 0)
            g.drop_slot = u32(std::strtoul(word.c_str() + 5, nullptr, 0));
        else if (word == "silent")
            g.silent = 1;
        else if (word == "lh_busy")
            g.left_hand_busy = true;
        else if (word == "mask_unusable")
            g.gasmask_usable = false;
        else if (word == "nv_gone")
            g.nightvision_worn = false;
        else
            ADD_FAILURE() << "unknown fact " << word;
    }
    return g;
}

// Both the tables and the chains reach the rules through here. On entry `next` holds the state to
// start from, and on return the state decided on, so a caller that still needs the start has to
// keep its own copy or the text.
transition_result run(state_t& next, const state_t& target, const given& g)
{
    transition_facts facts{target};
    facts.drop_slot = g.drop_slot;
    facts.silent = g.silent;
    facts.left_hand_busy = g.left_hand_busy;
    facts.gasmask_usable = g.gasmask_usable;
    facts.nightvision_worn = g.nightvision_worn;
    return choose_transition(next, facts);
}

// One case as plain text, which is parsed when the row is run. The strings double as the failure
// message, so a failing row can be found by searching for its text.
struct row {
    const char* next;
    const char* target;
    const char* facts;
    // "same": the state stays as it was.
    const char* expect_next;
    // Compared as it stands with the printed result, so the flags must be written in describe's
    // order: "civil timer gm=255" can match, "timer civil gm=255" cannot.
    const char* expect_flags;
};

// Each row decides by `id` and gives its next state and flags.
void check_table(request id, std::initializer_list<row> rows)
{
    for (const row& r : rows) {
        // Each row parses its own states, so no row depends on what an earlier one left behind.
        state_t next = parse_state(r.next);
        const state_t target = parse_state(r.target);
        const transition_result got = run(next, target, parse_given(r.facts));
        // The expected state is parsed and printed again rather than compared raw, so a row may
        // list its words in any order. For "same" the start text is parsed afresh, because `next`
        // has already been changed by the run.
        const std::string want_next =
            std::string(r.expect_next) == "same" ? describe(parse_state(r.next)) : describe(parse_state(r.expect_next));
        // Built from the row's texts, not from `next`, so that the message shows the input of the
        // failing case and not its outcome.
        const std::string where = std::string(r.next) + " / target " + r.target + " / " + r.facts;
        // Non-fatal checks, so one wrong rule shows all the rows it affects in a single run. The
        // request is checked first because a row decided by another request would say nothing
        // about this table, even if its state happened to fit.
        EXPECT_EQ(int(got.request), int(id)) << where;
        EXPECT_EQ(describe(next), want_next) << where;
        EXPECT_EQ(describe(got), r.expect_flags) << where;
    }
}

} // namespace

// Checks only which request decides. Where several wishes are open the earlier one wins: a filter
// goes before the mask and the medkit, a night vision still to be put on goes before the medkit, a
// grenade goes before the machete and the charger. With nothing else asked, the hand item decides.
TEST(transition_rules, the_first_request_whose_entry_holds_decides)
{
    // Several rows come in pairs that differ in one fact. A mask already worn and wished asks for
    // nothing, but a pending drop:4 makes it gasmask_on again; "silent" takes away the mask and
    // night vision requests shown here and leaves the hand item. Civil 0x2 against a wished night
    // vision asks for worn_off only when the device is on.
    struct entry {
        const char* next;
        const char* target;
        const char* facts;
        request id;
    } entries[] = {
        {"shown:sec", "shown:sec filter gm:1 medkit", "", request::filter_change},
        {"shown:sec", "shown:sec gm:1", "", request::gasmask_on},
        {"shown:sec", "shown:sec gm:1", "silent", request::hand_item},
        {"shown:sec gm:1", "shown:sec gm:1", "", request::hand_item},
        {"shown:sec gm:1", "shown:sec gm:1", "drop:4", request::gasmask_on},
        {"shown:sec gm:1", "shown:sec gm:5 nv:5", "", request::gasmask_off},
        {"shown:sec nv:1", "shown:sec nv:4", "", request::nightvision_worn_off},
        {"shown:sec nv:1", "shown:sec nv:4", "silent", request::hand_item},
        {"shown:sec nv:4", "shown:sec nv:4", "", request::hand_item},
        {"shown:sec nv:4", "shown:sec nv:4", "drop:5", request::nightvision_worn_off},
        {"shown:sec nv:1", "shown:sec nv:1 civil:0x2", "", request::nightvision_worn_off},
        {"shown:sec", "shown:sec nv:1 civil:0x2", "", request::hand_item},
        {"shown:sec", "shown:sec nv:1 medkit", "", request::nightvision_on},
        {"shown:sec nv:1", "shown:sec nv:1 medkit", "", request::medkit},
        {"shown:sec nv:1", "shown:sec nv:5 medkit", "", request::nightvision_taken_off},
        {"shown:sec", "shown:sec medkit claymore", "", request::medkit},
        {"shown:sec", "shown:sec heap dynamite", "", request::claymore_or_heap},
        {"shown:sec", "shown:sec dynamite fast_knife ch:1", "", request::grenade},
        {"shown:sec", "shown:sec drop_knife ch:1", "", request::knife_strike_or_throw},
        {"shown:sec", "shown:sec ch:5", "", request::charger},
        {"shown:sec", "shown:p1 ch:255", "", request::hand_item},
    };
    // The request is compared as an int so that gtest can print it; the state and flags that
    // result are covered by the tables that follow.
    for (const entry& e : entries) {
        state_t next = parse_state(e.next);
        EXPECT_EQ(int(run(next, parse_state(e.target), parse_given(e.facts)).request), int(e.id))
            << e.next << " / target " << e.target << " / " << e.facts;
    }
}

// The filter is the strict case: any device on the move or another one-shot running holds it, and
// nothing changes meanwhile. Devices at rest do not hold it, as the row with nv:1 gm:1 shows.
TEST(transition_rules, filter_change)
{
    // Read downwards, the rows give the order of clearing the way: a charger in use goes from 1 to
    // 5 and then to none, a weapon out or coming out is put away, and only with empty, hidden or
    // already lowering hands does the filter start. The civil check comes with the start from
    // lowering hands.
    check_table(request::filter_change, {
        {"shown:sec gm:0", "shown:sec filter", "", "same", ""},
        {"shown:sec gm:5", "shown:sec filter", "", "same", ""},
        {"shown:sec nv:0", "shown:sec filter", "", "same", ""},
        {"shown:sec nv:2", "shown:sec filter", "", "same", ""},
        {"shown:sec nv:3", "shown:sec filter", "", "same", ""},
        {"shown:sec nv:5", "shown:sec filter", "", "same", ""},
        {"empty ch:0", "shown:sec filter", "", "same", ""},
        {"empty medkit", "shown:sec filter", "", "same", ""},
        {"hidden:sec ch:1", "shown:sec filter", "", "hidden:sec ch:5", ""},
        {"hidden:sec ch:5", "shown:sec filter", "", "hidden:sec", "timer"},
        {"shown:sec nv:1 gm:1", "shown:sec filter", "", "away:sec nv:1 gm:1", ""},
        {"showing:p1", "shown:sec filter", "", "away:p1", ""},
        {"empty", "shown:sec filter", "", "empty filter", ""},
        {"hidden:p1", "shown:sec filter", "", "hidden:p1 filter", ""},
        {"away:sec", "shown:sec filter", "", "away:sec filter", "civil"},
    });
}

// Unlike the filter, the mask does not wait for a moving night vision, a charger being taken up or
// a running machete: it starts at gm:0 at once, with the hands as they are. Only when nothing is
// moving are the hands put away first.
TEST(transition_rules, gasmask_on)
{
    // A removal under way (gm:5) ends in three ways: it turns back to gm:0 by default, it carries
    // out the drop if drop:4 is pending, or it ends as not worn if the mask is unusable, and then
    // the wish is cleared with gm=255. With drop:4 a worn mask is taken off although it is still
    // wished.
    check_table(request::gasmask_on, {
        {"shown:sec gm:0", "shown:sec gm:1", "", "shown:sec gm:1", "timer"},
        {"shown:sec gm:5", "shown:sec gm:1", "drop:4", "same", "civil drop"},
        {"shown:sec gm:5", "shown:sec gm:1", "", "shown:sec gm:0", "civil"},
        {"shown:sec gm:5", "shown:sec gm:1", "mask_unusable", "shown:sec", "civil timer gm=255"},
        {"shown:sec nv:0", "shown:sec gm:1", "", "shown:sec nv:0 gm:0", ""},
        {"shown:sec nv:3", "shown:sec gm:1", "", "shown:sec nv:3 gm:0", ""},
        {"empty ch:0", "shown:sec gm:1", "", "empty ch:0 gm:0", ""},
        {"shown:sec fast_knife", "shown:sec gm:1", "", "shown:sec fast_knife gm:0", ""},
        {"hidden:sec ch:1", "shown:sec gm:1", "", "hidden:sec ch:5", ""},
        {"hidden:sec ch:5", "shown:sec gm:1", "", "hidden:sec", "timer"},
        {"shown:sec", "shown:sec gm:1", "", "away:sec", ""},
        {"empty", "shown:sec gm:1", "", "empty gm:0", ""},
        {"hidden:map", "shown:sec gm:1", "", "hidden:map gm:0", ""},
        {"away:sec", "shown:sec gm:1", "", "away:sec gm:0", "civil"},
        {"away:sec", "shown:sec gm:1", "drop:4", "away:sec gm:5", "civil"},
        {"shown:sec gm:1 ch:1", "shown:sec gm:1", "drop:4", "shown:sec gm:5 ch:1", ""},
        {"shown:sec gm:1 nv:2", "shown:sec gm:1", "drop:4", "shown:sec gm:5 nv:2", ""},
        {"shown:sec gm:1 dynamite", "shown:sec gm:1", "drop:4", "shown:sec gm:5 dynamite", ""},
        {"shown:sec gm:1 nv:4", "shown:sec gm:1", "drop:4", "away:sec gm:1 nv:4", ""},
        {"away:sec gm:1", "shown:sec gm:1", "drop:4", "away:sec gm:5", "civil"},
        {"empty gm:1", "shown:sec gm:1", "drop:4", "empty gm:5", ""},
    });
}

// Once gm:5 is reached the rules leave the state unchanged; the end of the removal comes from
// outside, as the chain with the mask taken off plays it.
TEST(transition_rules, gasmask_off)
{
    // A mask still being put on turns to gm:5 straight away, and so does a worn one while
    // something else is busy. Otherwise a charger in use is put away first, then the weapon:
    // "shown:p1 gm:1" gives "away:p1 gm:1", and from there the next step gives "away:p1 gm:5" with
    // the civil check.
    check_table(request::gasmask_off, {
        {"shown:sec gm:5", "shown:sec gm:5", "", "same", ""},
        {"shown:sec gm:0", "shown:sec gm:5", "", "shown:sec gm:5", ""},
        {"shown:sec gm:1 nv:3", "shown:sec gm:5", "", "shown:sec gm:5 nv:3", ""},
        {"shown:sec gm:1 ch:0", "shown:sec gm:5", "", "shown:sec gm:5 ch:0", ""},
        {"shown:sec gm:1 claymore", "shown:sec gm:5", "", "shown:sec gm:5 claymore", ""},
        {"shown:sec nv:0", "shown:sec gm:5", "", "same", ""},
        {"hidden:sec gm:1 ch:1", "shown:sec gm:5", "", "hidden:sec gm:1 ch:5", ""},
        {"hidden:sec gm:1 ch:5", "shown:sec gm:5", "", "hidden:sec gm:1", "timer"},
        {"shown:p1 gm:1", "shown:p1 gm:5", "", "away:p1 gm:1", ""},
        {"empty gm:1", "shown:p1 gm:5", "", "empty gm:5", ""},
        {"hidden:p1 gm:1", "shown:p1 gm:5", "", "hidden:p1 gm:5", ""},
        {"away:p1 gm:1", "shown:p1 gm:5", "", "away:p1 gm:5", "civil"},
    });
}

// One request covers two starting points, a device that is on and has to be switched off, and one
// not worn that has to be put on without being switched on. Both aim at nv:4, through nv:3 from on
// and through nv:0 from not worn.
TEST(transition_rules, nightvision_worn_and_off)
{
    // A phase under way is finished before the direction changes: nv:2 goes on to nv:1 although
    // off is wished, and a later step takes it to nv:3. The map has to be fully hidden first:
    // "shown:map nv:1" becomes "away:map", then "hidden:map", then "hidden:map nv:3". A weapon may
    // stay out unless civil or a busy left hand sends it away.
    check_table(request::nightvision_worn_off, {
        {"shown:sec nv:4", "shown:sec nv:4", "drop:5", "same", "civil timer"},
        {"shown:sec nv:0", "shown:sec nv:4", "", "shown:sec nv:4", "timer"},
        {"shown:sec nv:2", "shown:sec nv:4", "", "shown:sec nv:1", "timer clear"},
        {"shown:sec nv:3", "shown:sec nv:4", "", "shown:sec nv:4", "civil timer"},
        {"shown:sec nv:5", "shown:sec nv:4", "", "shown:sec nv:0", ""},
        {"shown:sec gm:0", "shown:sec nv:4", "", "shown:sec gm:0 nv:0", ""},
        {"shown:sec nv:1 gm:5", "shown:sec nv:4", "", "same", ""},
        {"shown:sec nv:1 ch:0", "shown:sec nv:4", "", "same", ""},
        {"shown:sec nv:1 heap", "shown:sec nv:4", "", "same", ""},
        {"hidden:sec nv:1 ch:1", "shown:sec nv:4", "", "hidden:sec nv:1 ch:5", ""},
        {"hidden:sec nv:1 ch:5", "shown:sec nv:4", "", "hidden:sec nv:1", "timer"},
        // Night vision on, by the hands.
        {"empty nv:1", "shown:sec nv:4", "", "empty nv:3", ""},
        {"hidden:map nv:1", "shown:sec nv:4", "", "hidden:map nv:3", ""},
        {"showing:sec nv:1", "shown:sec nv:4", "", "away:sec nv:1", ""},
        {"showing:map nv:1", "shown:sec nv:4", "", "away:map nv:1", ""},
        {"shown:map nv:1", "shown:map nv:4", "", "away:map nv:1", ""},
        {"away:map nv:1", "shown:map nv:4", "", "hidden:map nv:1", "timer"},
        {"shown:sec nv:1", "shown:sec nv:4 civil:0x2", "", "away:sec nv:3", "civil"},
        {"shown:sec nv:1", "shown:sec nv:4 civil:0x20", "", "away:sec nv:3", "civil"},
        {"shown:sec nv:1", "shown:sec nv:4", "lh_busy", "away:sec nv:1", ""},
        {"shown:p1 nv:1", "shown:p1 nv:4", "lh_busy", "away:p1 nv:1", "timer"},
        {"shown:p2 nv:1", "shown:p2 nv:4", "lh_busy", "away:p2 nv:1", "timer"},
        {"shown:sec nv:1", "shown:sec nv:4", "", "shown:sec nv:3", "wait"},
        {"shown:p1 nv:1", "shown:p1 nv:4", "", "shown:p1 nv:3", "timer"},
        {"shown:p2 nv:1", "shown:p2 nv:4", "", "shown:p2 nv:3", "timer"},
        {"away:p1 nv:1", "shown:sec nv:4", "", "away:p1 nv:3", "wait"},
        // Civil forbids the device while it is on.
        {"empty nv:1", "shown:sec nv:1 civil:0x2", "", "empty nv:3", ""},
        // Not worn, by the hands.
        {"showing:sec", "shown:sec nv:4", "", "away:sec", ""},
        {"shown:p1", "shown:p1 nv:4", "", "away:p1", ""},
        {"shown:map", "shown:map nv:4", "", "away:map", ""},
        {"shown:p1", "shown:p1 nv:4 civil:0x4", "", "away:p1 nv:3", "civil"},
        {"away:map", "shown:map nv:4", "", "hidden:map", "timer"},
        {"empty", "shown:sec nv:4", "", "empty nv:0", ""},
        {"hidden:p1", "shown:sec nv:4", "", "hidden:p1 nv:0", ""},
        {"away:p1", "shown:sec nv:4", "", "away:p1 nv:0", ""},
    });
}

// The way to on depends on whether the device is worn: from not worn it goes through nv:0 straight
// to on, from worn and off through nv:2. A switch-off under way is finished first, so nv:3 gives
// nv:4 before it can turn to nv:2.
TEST(transition_rules, nightvision_on)
{
    // A weapon may stay shown here, but the map must be hidden first and a charger must be put
    // away, both with the "clear" flag. With the left hand busy, a worn device needs the weapon
    // lowered: "shown:p1 nv:4" becomes "away:p1 nv:4", while empty or hidden hands leave the state
    // unchanged.
    check_table(request::nightvision_on, {
        {"shown:sec nv:0", "shown:sec nv:1", "", "shown:sec nv:1", "timer"},
        {"shown:sec nv:2", "shown:sec nv:1", "", "shown:sec nv:1", "timer"},
        {"shown:sec nv:3", "shown:sec nv:1", "", "shown:sec nv:4", "civil timer"},
        {"shown:sec nv:5", "shown:sec nv:1", "", "same", ""},
        {"shown:sec nv:4 gm:0", "shown:sec nv:1", "", "shown:sec nv:2 gm:0", "civil wait"},
        {"shown:sec nv:4 gm:5", "shown:sec nv:1", "lh_busy", "same", ""},
        {"shown:sec medkit", "shown:sec nv:1", "", "shown:sec nv:0 medkit", "timer"},
        {"hidden:sec nv:4 ch:0", "shown:sec nv:1", "", "hidden:sec nv:4 ch:5", "clear"},
        {"hidden:sec nv:4 ch:1", "shown:sec nv:1", "", "hidden:sec nv:4 ch:5", "clear"},
        {"hidden:sec ch:5", "shown:sec nv:1", "", "hidden:sec", "timer clear"},
        {"showing:map nv:4", "shown:map nv:1", "", "away:map nv:4", "clear"},
        {"shown:map", "shown:map nv:1", "", "away:map", "clear"},
        {"away:map", "shown:map nv:1", "", "hidden:map", "timer clear"},
        {"showing:sec nv:4", "shown:sec nv:1", "lh_busy", "away:sec nv:4", ""},
        {"shown:p1 nv:4", "shown:p1 nv:1", "lh_busy", "away:p1 nv:4", ""},
        {"empty nv:4", "shown:sec nv:1", "lh_busy", "same", ""},
        {"hidden:p1 nv:4", "shown:sec nv:1", "lh_busy", "same", ""},
        {"away:sec nv:4", "shown:sec nv:1", "lh_busy", "away:sec nv:2", "civil wait"},
        {"shown:sec nv:4", "shown:sec nv:1", "", "shown:sec nv:2", "civil wait"},
        {"hidden:map nv:4", "shown:map nv:1", "", "hidden:map nv:2", "civil wait"},
        {"shown:sec", "shown:sec nv:1", "", "shown:sec nv:0", "timer"},
        {"empty", "empty nv:1", "", "empty nv:0", "timer"},
    });
}

// Switching phases (nv:2, nv:3) and a removal under way are left to run. A device still being put
// on turns to nv:5 directly, and where there is no device nothing happens.
TEST(transition_rules, nightvision_taken_off)
{
    // In contrast to the mask, a charger in use is not put away for this: a device worn and off
    // comes off beside it, while one that is on leaves the state unchanged. Note the two hidden
    // rows: the map hidden with nv:4 starts the removal, the first primary hidden with nv:1 does
    // not.
    check_table(request::nightvision_taken_off, {
        {"shown:sec nv:0", "shown:sec nv:5", "", "shown:sec nv:5", ""},
        {"shown:sec nv:2", "shown:sec nv:5", "", "same", ""},
        {"shown:sec nv:3", "shown:sec nv:5", "", "same", ""},
        {"shown:sec nv:5", "shown:sec nv:5", "", "same", ""},
        {"shown:sec nv:4 gm:0", "shown:sec nv:5", "", "shown:sec nv:5 gm:0", ""},
        {"hidden:sec nv:4 ch:1", "shown:sec nv:5", "", "hidden:sec nv:5 ch:1", ""},
        {"shown:sec nv:1 ch:1", "shown:sec nv:5", "", "same", ""},
        {"shown:sec dynamite", "shown:sec nv:5", "", "same", ""},
        {"showing:sec nv:4", "shown:sec nv:5", "", "away:sec nv:4", ""},
        {"shown:map nv:1", "shown:map nv:5", "", "away:map nv:1", ""},
        {"empty nv:4", "shown:sec nv:5", "", "empty nv:5", ""},
        {"away:p1 nv:1", "shown:sec nv:5", "", "away:p1 nv:5", "civil"},
        {"hidden:map nv:4", "shown:map nv:5", "", "hidden:map nv:5", ""},
        {"hidden:p1 nv:1", "shown:p1 nv:5", "", "same", ""},
        {"hidden:p1", "shown:p1 nv:5", "", "same", ""},
    });
}

// Putting a device on or taking it off does not hold the medkit: that phase is closed in the same
// step and the medkit starts with the weapon still shown. So gm:0 becomes gm:1 and gm:5 becomes
// none, nv:0 becomes nv:4 and nv:5 becomes none, each with the civil check.
TEST(transition_rules, medkit)
{
    // Switching the night vision, taking up the charger and another running one-shot do hold it.
    // With no such phase open, the usual order applies: charger, then weapon, then the medkit.
    check_table(request::medkit, {
        {"shown:sec gm:0", "shown:sec medkit", "", "shown:sec gm:1 medkit", "civil"},
        {"shown:sec gm:5", "shown:sec medkit", "", "shown:sec medkit", "civil"},
        {"shown:sec nv:0", "shown:sec medkit", "", "shown:sec nv:4 medkit", "civil"},
        {"shown:sec nv:5", "shown:sec medkit", "", "shown:sec medkit", "civil"},
        {"shown:sec nv:2", "shown:sec medkit", "", "same", ""},
        {"shown:sec nv:3", "shown:sec medkit", "", "same", ""},
        {"empty ch:0", "shown:sec medkit", "", "same", ""},
        {"shown:sec dynamite", "shown:sec medkit", "", "same", ""},
        {"hidden:sec ch:1", "shown:sec medkit", "", "hidden:sec ch:5", ""},
        {"hidden:sec ch:5", "shown:sec medkit", "", "hidden:sec", "timer"},
        {"shown:sec", "shown:sec medkit", "", "away:sec", ""},
        {"empty", "shown:sec medkit", "", "empty medkit", ""},
        {"hidden:p1", "shown:sec medkit", "", "hidden:p1 medkit", ""},
        {"away:sec", "shown:sec medkit", "", "away:sec medkit", "civil"},
    });
}

// Both wishes share a request, and with both open the claymore is taken, as the first row shows.
// It closes mask and night vision phases in the way the medkit does.
TEST(transition_rules, claymore_then_loot_bundle)
{
    // The heap rows differ from the claymore's where the hands are hidden: the claymore puts a
    // charger away and starts from "hidden:p1", the heap leaves both states unchanged.
    check_table(request::claymore_or_heap, {
        {"shown:sec gm:0", "shown:sec claymore heap", "", "shown:sec gm:1 claymore", "civil"},
        {"shown:sec nv:5", "shown:sec claymore", "", "shown:sec claymore", "civil"},
        {"shown:sec nv:2", "shown:sec claymore", "", "same", ""},
        {"hidden:sec ch:1", "shown:sec claymore", "", "hidden:sec ch:5", ""},
        {"shown:p1", "shown:p1 claymore", "", "away:p1", ""},
        {"hidden:p1", "shown:p1 claymore", "", "hidden:p1 claymore", ""},
        {"away:p1", "shown:p1 claymore", "", "away:p1 claymore", "civil"},
        // The loot bundle waits for a charger in use and for hidden hands.
        {"shown:sec nv:5", "shown:sec heap", "", "shown:sec heap", "civil"},
        {"shown:sec gm:5", "shown:sec heap", "", "shown:sec heap", "civil"},
        {"shown:sec medkit", "shown:sec heap", "", "same", ""},
        {"hidden:sec ch:1", "shown:sec heap", "", "same", ""},
        {"hidden:sec ch:5", "shown:sec heap", "", "same", ""},
        {"hidden:p1", "shown:p1 heap", "", "same", ""},
        {"shown:p1", "shown:p1 heap", "", "away:p1", ""},
        {"empty", "shown:p1 heap", "", "empty heap", ""},
        {"away:p1", "shown:p1 heap", "", "away:p1 heap", "civil"},
    });
}

// No device phase is closed for a grenade: while mask, night vision or charger moves, or another
// one-shot runs, the state stays as it is.
TEST(transition_rules, grenade)
{
    // The "ret" flag comes with the step that puts the weapon away, not with the throw. From empty
    // or hidden hands nothing is put away and the flag is absent.
    check_table(request::grenade, {
        {"shown:sec gm:0", "shown:sec dynamite", "", "same", ""},
        {"shown:sec gm:5", "shown:sec dynamite", "", "same", ""},
        {"shown:sec nv:0", "shown:sec dynamite", "", "same", ""},
        {"shown:sec nv:3", "shown:sec dynamite", "", "same", ""},
        {"empty ch:0", "shown:sec dynamite", "", "same", ""},
        {"shown:sec medkit", "shown:sec dynamite", "", "same", ""},
        {"hidden:sec ch:1", "shown:sec dynamite", "", "hidden:sec ch:5", ""},
        {"hidden:sec ch:5", "shown:sec dynamite", "", "hidden:sec", "timer"},
        {"shown:sec", "shown:sec dynamite", "", "away:sec", "ret"},
        {"showing:p1", "shown:p1 dynamite", "", "away:p1", "ret"},
        {"empty", "shown:p1 dynamite", "", "empty dynamite", ""},
        {"hidden:sec", "shown:sec dynamite", "", "hidden:sec dynamite", ""},
        {"away:sec", "shown:sec dynamite", "", "away:sec dynamite", "civil"},
    });
}

// The machete and the throwing knife share a request but not their patience: the strike starts
// while the mask moves or the night vision is being put on or taken off, and leaves that phase
// running, whereas the throw waits for it.
TEST(transition_rules, machete_strike_then_throwing_knife)
{
    // With both wished, the first row starts only fast_knife. The state must show gm:0 unchanged
    // beside it, since closing the mask phase, as the medkit does, would be wrong here.
    check_table(request::knife_strike_or_throw, {
        {"shown:sec gm:0", "shown:sec fast_knife drop_knife", "", "shown:sec gm:0 fast_knife", "civil"},
        {"shown:p1 gm:5", "shown:p1 fast_knife", "", "shown:p1 gm:5 fast_knife", "civil"},
        {"shown:p1 nv:0", "shown:p1 fast_knife", "", "shown:p1 nv:0 fast_knife", "civil"},
        {"shown:p1 nv:5", "shown:p1 fast_knife", "", "shown:p1 nv:5 fast_knife", "civil"},
        {"shown:sec nv:2", "shown:sec fast_knife", "", "same", ""},
        {"empty ch:0", "shown:sec fast_knife", "", "same", ""},
        {"hidden:sec ch:1", "shown:sec fast_knife", "", "hidden:sec ch:5", ""},
        {"shown:sec", "shown:sec fast_knife", "", "away:sec", "ret"},
        {"empty", "shown:sec fast_knife", "", "empty fast_knife", ""},
        {"shown:sec gm:0", "shown:sec drop_knife", "", "same", ""},
        {"shown:sec nv:5", "shown:sec drop_knife", "", "same", ""},
        {"hidden:sec ch:5", "shown:sec drop_knife", "", "hidden:sec", "timer"},
        {"shown:sec", "shown:sec drop_knife", "", "away:sec", "ret"},
        {"away:sec", "shown:sec drop_knife", "", "away:sec drop_knife", "civil"},
    });
}

// The charger needs the weapon fully hidden, one step more than the one-shots: "shown" gives
// "away", then "hidden", and only then ch:0 and ch:1. It waits for device phases and running
// one-shots.
TEST(transition_rules, charger)
{
    // Reaching the end of ch:5 also clears the wish with ch=255; otherwise a wish still at 1 would
    // take the charger up again. In that same step a civil entry can change the hands: 0x1002
    // gives "away:p1", 0x1006 gives "away:p2", and 0x11006 leaves the secondary hidden.
    check_table(request::charger, {
        {"hidden:sec gm:0", "shown:sec ch:1", "", "same", ""},
        {"hidden:sec nv:2", "shown:sec ch:1", "", "same", ""},
        {"hidden:sec medkit", "shown:sec ch:1", "", "same", ""},
        {"hidden:sec ch:0", "shown:sec ch:1 civil:0x2", "", "hidden:sec ch:5", ""},
        {"hidden:sec ch:1", "shown:sec ch:1 civil:0x2", "", "hidden:sec ch:5", ""},
        {"hidden:sec ch:0", "shown:sec ch:1", "", "hidden:sec ch:1", "civil"},
        {"hidden:sec ch:1", "shown:sec ch:1", "", "same", "civil"},
        {"hidden:sec ch:5", "shown:sec ch:1", "", "hidden:sec", "civil timer ch=255"},
        {"hidden:sec ch:5 nv:4", "shown:sec ch:1 civil:0x1002", "", "away:p1 nv:4", "civil timer ch=255"},
        {"hidden:sec ch:5", "shown:sec ch:1 civil:0x1006", "", "away:p2", "civil timer ch=255"},
        {"hidden:sec ch:5", "shown:sec ch:1 civil:0x11006", "", "hidden:sec", "civil timer ch=255"},
        {"empty", "shown:sec ch:1", "", "empty ch:0", ""},
        {"showing:sec", "shown:sec ch:1", "", "away:sec", ""},
        {"shown:map", "shown:sec ch:1", "", "away:map", ""},
        {"away:sec", "shown:sec ch:1", "", "hidden:sec", "timer"},
        {"away:p2", "shown:p2 ch:1", "", "hidden:p2", "civil timer"},
        {"hidden:p1", "shown:p1 ch:1", "", "hidden:p1 ch:0", "civil"},
        {"hidden:p1 ch:0", "shown:p1 ch:5", "", "hidden:p1 ch:5", "civil timer"},
        {"hidden:p1 ch:1", "shown:p1 ch:5", "", "hidden:p1 ch:5", "civil timer"},
        {"hidden:p1 ch:5", "shown:p1 ch:5", "", "hidden:p1", "civil timer ch=255"},
        {"shown:p1", "shown:p1 ch:5", "", "same", ""},
    });
}

// With no other request open, this one tidies up before it moves the hands. The first two rows
// show that a target whose own hands are going away or hidden is no wish to act on.
TEST(transition_rules, hand_item_finishes_what_the_target_no_longer_asks_for)
{
    // Some leftovers are closed in the same step as the weapon change: "empty gm:5 dynamite" with
    // p1 wished becomes "showing:p1" with both gone. Night vision switching and a charger being
    // taken up hold the hands, and a charger in use goes through ch:5 to none first.
    check_table(request::hand_item, {
        {"away:sec", "away:p1", "", "same", ""},
        {"shown:sec", "hidden:p1", "", "same", ""},
        {"shown:sec gm:0", "shown:p1", "", "showing:p1 gm:1", ""},
        {"empty gm:5 dynamite", "shown:p1", "", "showing:p1", ""},
        {"shown:sec nv:0", "shown:p1", "", "showing:p1 nv:4", ""},
        {"shown:sec nv:5", "shown:p2", "", "showing:p2", "civil"},
        {"hidden:map gm:0", "shown:map", "", "showing:map gm:1", "civil"},
        {"hidden:p1 gm:0", "shown:map civil:0x2", "", "showing:map gm:1", "civil"},
        {"shown:p1 gm:5", "shown:p1 civil:0x2", "", "empty", ""},
        {"shown:sec gm:0 medkit", "shown:p1 civil:0x2", "", "shown:sec gm:1 medkit", "timer"},
        {"empty dynamite", "shown:sec", "", "showing:sec", "civil"},
        {"empty heap", "shown:sec civil:0x4", "", "empty", "civil"},
        {"shown:sec fast_knife", "empty", "", "shown:sec", "civil"},
        {"empty gm:0", "empty", "", "same", ""},
        {"shown:sec nv:2", "shown:sec", "", "same", ""},
        {"shown:sec nv:3", "shown:sec", "", "same", ""},
        {"empty ch:0", "empty", "", "same", ""},
        {"hidden:sec ch:1", "shown:sec", "", "hidden:sec ch:5", "civil timer"},
        {"empty ch:1", "empty", "", "empty ch:5", "civil"},
        {"hidden:p1 ch:5", "shown:p1", "", "hidden:p1", "civil timer"},
        {"hidden:map ch:5", "shown:map", "", "same", ""},
        {"empty ch:5", "empty", "", "same", ""},
    });
}

// Covers the hands with no device phase or one-shot in the way, so each result depends on the hand
// phase, the wish, the civil mask and a pending drop.
TEST(transition_rules, hand_item_by_the_phase_of_the_hands)
{
    // A drop takes two steps: "shown:sec" with drop:1 gives "away:sec", and from there the "drop"
    // flag. If another weapon is wished by then, the change goes ahead without the flag. Under
    // civil 0x2 a map already out or coming out is put away, yet one not out may still be taken
    // out, so the two directions need separate rows.
    check_table(request::hand_item, {
        // The first pending drop is the hand item.
        {"shown:sec", "shown:sec", "drop:1", "away:sec", ""},
        {"showing:p1", "shown:p1", "drop:2", "away:p1", ""},
        {"shown:p1", "shown:p2", "drop:2", "away:p1", "timer"},
        {"shown:map", "shown:map", "drop:6", "same", "civil"},
        {"shown:map", "empty", "drop:6", "away:map", ""},
        {"away:sec", "shown:sec", "drop:1", "same", "drop"},
        {"away:map", "shown:map", "drop:6", "showing:map", "drop"},
        {"away:sec", "shown:p1", "drop:1", "showing:p1", "civil"},
        {"away:sec", "empty", "drop:1", "empty", "civil"},
        // Empty hands.
        {"empty", "empty", "", "same", ""},
        {"empty", "shown:sec", "", "showing:sec", ""},
        {"empty", "shown:sec civil:0x4", "", "same", "civil"},
        {"empty", "shown:map civil:0x2", "", "showing:map", ""},
        // Showing.
        {"showing:sec", "shown:sec", "", "shown:sec", "notify"},
        {"showing:map", "shown:map", "", "shown:map", ""},
        {"showing:sec", "shown:p1", "", "away:sec", ""},
        {"showing:sec", "empty", "", "away:sec", ""},
        {"showing:sec", "shown:sec civil:0x4", "", "away:sec", ""},
        {"showing:map", "shown:map civil:0x2", "", "away:map", ""},
        // Shown.
        {"shown:p1", "shown:p1", "", "same", "civil"},
        {"shown:sec", "shown:p1", "", "away:sec", ""},
        {"shown:p1", "shown:p2", "", "away:p1", "timer"},
        {"shown:p2", "shown:p1", "", "away:p2", ""},
        {"shown:p1", "empty", "", "away:p1", ""},
        {"shown:p1", "shown:p1 civil:0x2", "", "away:p1", ""},
        {"shown:map", "shown:map civil:0x2", "", "away:map", ""},
        // Putting away.
        {"away:sec", "empty", "", "empty", "civil"},
        {"away:sec", "shown:p1 civil:0x2", "", "empty", "civil"},
        {"away:sec", "shown:sec", "", "showing:sec", ""},
        {"away:sec", "shown:p1", "", "showing:p1", "civil"},
        {"away:p1", "shown:map civil:0x2", "", "showing:map", "civil"},
        {"away:map", "shown:p1", "", "showing:p1", ""},
        {"away:map", "shown:p1 civil:0x2", "", "empty", ""},
        {"away:map", "shown:sec", "", "showing:sec", "civil"},
        // Hidden.
        {"hidden:sec", "empty", "", "same", ""},
        {"hidden:sec", "shown:sec civil:0x4", "", "same", "civil"},
        {"hidden:p1", "shown:sec civil:0x4", "", "empty", "civil"},
        {"hidden:map", "shown:sec civil:0x4", "", "same", ""},
        {"hidden:sec", "shown:sec", "", "showing:sec", ""},
        {"hidden:map", "shown:map", "", "showing:map", "civil"},
        {"hidden:sec", "shown:p1", "", "showing:p1", "civil"},
        {"hidden:map", "shown:p1", "", "showing:p1", ""},
        {"hidden:sec", "shown:map civil:0x2", "", "showing:map", "civil"},
    });
}

// ---- the typical sequences ----

namespace {

// Steps the rules from `current` towards `target`, as the stepping would:
// the result's real-target writes and civil-copy clearing are carried out;
// each step gives "<next> | <flags>".
struct chain {
    // Carried from step to step, and open to the tests: they write to it between steps to play
    // reports that come from outside the rules, such as the end of a one-shot.
    state_t current;
    state_t target;
    // Stays in force until a test changes it, so a pending drop is seen by every following step.
    given facts;

    // Returns one text for state and flags, compared raw. Expected strings must therefore follow
    // describe's word order, and a step without flags ends in "| " with the trailing space.
    std::string step()
    {
        // The rules get a fresh copy of the target each time, so nothing done to the copy can last
        // into the next step; only the real-target writes below do.
        state_t copy = target;
        state_t next = current;
        const transition_result r = run(next, copy, facts);
        // Without these two writes the withdrawn wish would still be in the target and the next
        // step would ask for the same thing again.
        if (r.real_gasmask != transition_result::keep)
            target.gasmask = r.real_gasmask;
        if (r.real_charger != transition_result::keep)
            target.charger = r.real_charger;
        current = next;
        return describe(next) + " | " + describe(r);
    }
};

chain from(const char* current, const char* target) { return {parse_state(current), parse_state(target), {}}; }

} // namespace

// Two full sequences where each line is one step and the state carries over. Several steps in
// between are needed because a step moves the hands by one phase at most.
TEST(transition_rules, a_weapon_change_and_a_filter_change)
{
    chain c = from("shown:sec", "shown:p1");
    EXPECT_EQ(c.step(), "away:sec | ");
    EXPECT_EQ(c.step(), "showing:p1 | civil");
    EXPECT_EQ(c.step(), "shown:p1 | notify");
    // The goal is reached: a further step leaves the state as it is and asks only for the civil
    // check.
    EXPECT_EQ(c.step(), "shown:p1 | civil");

    chain f = from("shown:sec", "shown:sec filter");
    EXPECT_EQ(f.step(), "away:sec | ");
    EXPECT_EQ(f.step(), "away:sec filter | civil");
    // The filter reports: its slot's end clears both fields.
    f.current.filter = f.target.filter = 0;
    // With the filter gone from both states, the decision falls to the hand item, and the
    // secondary, still on its way down and still wished, comes out again. Were the wish left set,
    // the filter would be asked for once more.
    EXPECT_EQ(f.step(), "showing:sec | ");
    EXPECT_EQ(f.step(), "shown:sec | notify");
}

// Shows the difference in how far the hands must go: the mask starts as soon as the weapon is on
// its way down, the charger only after it is hidden.
TEST(transition_rules, the_gas_mask_put_on_and_the_charger_taken_up)
{
    chain g = from("shown:sec", "shown:sec gm:1");
    EXPECT_EQ(g.step(), "away:sec | ");
    EXPECT_EQ(g.step(), "away:sec gm:0 | civil");
    // The mask's phase is completed while the weapon stays at "away"; only the step after that may
    // bring the weapon back.
    EXPECT_EQ(g.step(), "away:sec gm:1 | timer");
    EXPECT_EQ(g.step(), "showing:sec gm:1 | ");
    EXPECT_EQ(g.step(), "shown:sec gm:1 | notify");

    chain c = from("shown:sec", "shown:sec ch:1");
    EXPECT_EQ(c.step(), "away:sec | ");
    EXPECT_EQ(c.step(), "hidden:sec | timer");
    EXPECT_EQ(c.step(), "hidden:sec ch:0 | civil");
    EXPECT_EQ(c.step(), "hidden:sec ch:1 | civil");
    // The weapon stays hidden while the charger is wished.
    EXPECT_EQ(c.step(), "hidden:sec ch:1 | civil");
}

// The map is the slow way, hidden completely before the device is put on, while a weapon stays in
// view when a worn device is merely switched on.
TEST(transition_rules, the_night_vision_put_on_from_the_map_and_switched_on)
{
    chain m = from("shown:map", "shown:map nv:1");
    EXPECT_EQ(m.step(), "away:map | clear");
    EXPECT_EQ(m.step(), "hidden:map | timer clear");
    EXPECT_EQ(m.step(), "hidden:map nv:0 | timer");
    // A device put on for an "on" wish ends at nv:1 directly, without passing through nv:4 and
    // nv:2.
    EXPECT_EQ(m.step(), "hidden:map nv:1 | timer");
    EXPECT_EQ(m.step(), "showing:map nv:1 | civil");
    EXPECT_EQ(m.step(), "shown:map nv:1 | ");

    chain w = from("shown:sec nv:4", "shown:sec nv:1");
    EXPECT_EQ(w.step(), "shown:sec nv:2 | civil wait");
    EXPECT_EQ(w.step(), "shown:sec nv:1 | timer");
}

// Both chains end with a report played by hand, since the rules start a throw or a removal but do
// not end it while it is still wished.
TEST(transition_rules, a_grenade_brings_the_weapon_back_and_devices_taken_off_free_the_hands)
{
    chain g = from("shown:p1", "shown:p1 dynamite");
    EXPECT_EQ(g.step(), "away:p1 | ret");
    EXPECT_EQ(g.step(), "away:p1 dynamite | civil");
    // Clearing the target as well as the current state matters: a wish left at 1 would start
    // another grenade.
    g.current.dynamite = g.target.dynamite = 0;
    EXPECT_EQ(g.step(), "showing:p1 | ");

    chain d = from("shown:sec gm:1", "shown:sec gm:5");
    EXPECT_EQ(d.step(), "away:sec gm:1 | ");
    EXPECT_EQ(d.step(), "away:sec gm:5 | civil");
    // The mask reports: both states let it go.
    d.current.gasmask = d.target.gasmask = phase::none;
    EXPECT_EQ(d.step(), "showing:sec | ");
}

// ---- the edge cases ----

TEST(transition_rules, edge_cases_of_weapons_and_the_charger)
{
    // Only the first to the second primary arms the timer.
    EXPECT_EQ(from("shown:p1", "shown:p2").step(), "away:p1 | timer");
    EXPECT_EQ(from("shown:p2", "shown:p1").step(), "away:p2 | ");
    EXPECT_EQ(from("shown:sec", "shown:p2").step(), "away:sec | ");

    // The charger in use and wished: a weapon wish changes nothing; the
    // wish withdrawn puts the charger away first, each step by the timer.
    chain c = from("hidden:sec ch:1", "shown:p1 ch:1");
    EXPECT_EQ(c.step(), "hidden:sec ch:1 | civil");
    // From here the target asks only for p1, but the charger is still at 1, so two steps close it
    // before the weapon may change.
    c.target.charger = phase::none;
    EXPECT_EQ(c.step(), "hidden:sec ch:5 | civil timer");
    EXPECT_EQ(c.step(), "hidden:sec | civil timer");
    EXPECT_EQ(c.step(), "showing:p1 | civil");

    // A civil entry that allows no weapon empties the hands; the check runs
    // on the step that empties them.
    chain v = from("shown:sec", "shown:sec civil:0x40");
    // The wish for the secondary remains in the target throughout; the civil entry overrules it.
    // The third step repeats the second one's result, which shows that empty hands are a resting
    // state here.
    EXPECT_EQ(v.step(), "away:sec | ");
    EXPECT_EQ(v.step(), "empty | civil");
    EXPECT_EQ(v.step(), "empty | civil");
}

TEST(transition_rules, edge_cases_of_the_devices)
{
    // From on to worn and off: the secondary waits for its state change,
    // the first primary arms the timer.
    EXPECT_EQ(from("shown:sec nv:1", "shown:sec nv:4").step(), "shown:sec nv:3 | wait");
    EXPECT_EQ(from("shown:p1 nv:1", "shown:p1 nv:4").step(), "shown:p1 nv:3 | timer");

    // The left hand busy: a worn device switched on puts the weapon away
    // first, does nothing with empty hands, nothing at all while the mask
    // moves.
    chain b = from("shown:sec nv:4", "shown:sec nv:1");
    // Set after building the chain because from() fills in the default facts only. The same start
    // without this fact switches on with the weapon still shown.
    b.facts.left_hand_busy = true;
    EXPECT_EQ(b.step(), "away:sec nv:4 | ");
    EXPECT_EQ(b.step(), "away:sec nv:2 | civil wait");
    chain e = from("empty nv:4", "shown:sec nv:1");
    e.facts.left_hand_busy = true;
    EXPECT_EQ(e.step(), "empty nv:4 | ");
    chain m = from("shown:sec nv:4 gm:0", "shown:sec nv:1 gm:1");
    m.facts.left_hand_busy = true;
    // Without "silent" the wished mask would ask as gasmask_on and move gm:0 to gm:1, and the step
    // would say nothing about the night vision.
    m.facts.silent = 1;
    EXPECT_EQ(m.step(), "shown:sec gm:0 nv:4 | ");

    // A wished mask that cannot be used while it is taken off ends as not
    // worn, in the real target too.
    chain u = from("shown:sec gm:5", "shown:sec gm:1");
    u.facts.gasmask_usable = false;
    EXPECT_EQ(u.step(), "shown:sec | civil timer gm=255");
    // Checks the target directly, because the step's text shows the decision to write it but not
    // that the write was carried out by the chain.
    EXPECT_EQ(u.target.gasmask, phase::none);

    // The machete strikes at once while the mask is put on; a grenade waits.
    // (Silent: else the mask's own request finishes it first.)
    chain k = from("shown:sec gm:0", "shown:sec gm:1 fast_knife");
    k.facts.silent = 1;
    EXPECT_EQ(k.step(), "shown:sec gm:0 fast_knife | civil");
    chain g = from("shown:sec gm:0", "shown:sec gm:1 dynamite");
    g.facts.silent = 1;
    EXPECT_EQ(g.step(), "shown:sec gm:0 | ");

    // A mask still being put on when its wish is withdrawn is finished to
    // worn, and the wished weapon taken out in the same step.
    EXPECT_EQ(from("empty gm:0", "shown:p1").step(), "showing:p1 gm:1 | ");
}

TEST(transition_rules, the_drop_of_a_wished_weapon_is_put_away_then_carried_out)
{
    // The target wishes the very weapon that is to be dropped, so the pending drop alone is what
    // takes the hands away from "shown".
    chain d = from("shown:sec", "shown:sec");
    d.facts.drop_slot = eslot::secondary;
    EXPECT_EQ(d.step(), "away:sec | ");
    // The state does not change in this step: the rules only ask for the drop, and the hands wait
    // at "away" for the outcome.
    EXPECT_EQ(d.step(), "away:sec | drop");
}

// A night vision being taken off that no request asks for any more ends
// when the device is gone (or no longer worn); else the timer brings the
// step back.
TEST(transition_rules, an_unasked_night_vision_removal_never_holds_the_hands)
{
    chain n = from("shown:sec nv:5", "shown:sec");
    // The phase stays at 5, and the timer is what lets the question be asked again; without it a
    // steady state would bring no further step by itself.
    EXPECT_EQ(n.step(), "shown:sec nv:5 | timer");
    n.facts.nightvision_worn = false;
    // The removal ends in this step, still with the timer, so that the hands are looked at again
    // in the next one.
    EXPECT_EQ(n.step(), "shown:sec | timer");
    EXPECT_EQ(n.step(), "shown:sec | civil");
    EXPECT_EQ(from("empty nv:5", "empty").step(), "empty nv:5 | timer");
    EXPECT_EQ(from("hidden:map nv:5", "shown:map").step(), "hidden:map nv:5 | timer");
}

// Every phase combination of the next state (with no one-shot, the medkit
// or the grenade running) against a spread of targets: the fields stay
// within their tables, a valid hand phase stays valid.
TEST(transition_rules, every_phase_combination_stays_within_the_tables)
{
    // The item and phase lists are crossed in full, including pairs that do not fit together, such
    // as no item with a hand phase running. Those still have to give fields within range.
    const s32 items[] = {0, 1, 2, 3, inventory_player::no_kind};
    const s32 actions[] = {0, 1, 5, 255};
    const s32 masks[] = {0, 1, 5, 255};
    const s32 visions[] = {0, 1, 2, 3, 4, 5, 255};
    const s32 chargers[] = {0, 1, 5, 255};
    // The position of a text also picks the facts used with it, through the low bits of its index,
    // so inserting a target shifts the facts of those after it.
    const char* const targets[] = {
        "empty", "shown:sec", "shown:p1", "shown:p2", "shown:map", "shown:p1 civil:0x40", "shown:map civil:0x2",
        "shown:sec gm:1", "shown:sec gm:5", "shown:p1 nv:1", "shown:p1 nv:4", "shown:p1 nv:5", "empty ch:1",
        "shown:sec ch:5", "shown:sec medkit", "shown:sec heap", "shown:sec dynamite", "shown:sec fast_knife",
        "shown:sec filter", "away:sec", "shown:sec nv:1 civil:0x2",
    };
    const auto in = [](s32 v, std::initializer_list<s32> allowed) {
        for (s32 a : allowed)
            if (a == v)
                return true;
        return false;
    };
    // No drop, a weapon's slot and the slots of the two devices, since a drop bears on the hand
    // item and on the mask and night vision requests.
    const u32 drops[] = {eslot::none, eslot::primary_1, eslot::gasmask, eslot::nightvision};
    u32 checked = 0;
    // Parsed once before the loops, as each target is used in thousands of combinations. The order
    // must match `targets`, because the same index fetches the text for the message.
    std::vector<state_t> prepared;
    for (const char* text : targets)
        prepared.push_back(parse_state(text));
    for (s32 item : items)
        for (s32 action : actions)
            for (s32 mask : masks)
                for (s32 vision : visions)
                    for (s32 charger : chargers)
                        for (s32 shot : {-1, 1, 4})
                            for (u32 t = 0; t < prepared.size(); ++t)
                                for (u32 drop : drops) {
                                    // Kept apart from `next`, which the run overwrites, so that a
                                    // failure can print the state it began with.
                                    state_t start;
                                    start.item = item, start.action = action;
                                    start.gasmask = mask, start.nightvision = vision, start.charger = charger;
                                    // -1 stands for no one-shot; 1 and 4 are positions in
                                    // one_shots, the medkit and the dynamite.
                                    if (shot >= 0)
                                        start.*one_shots[shot].field = 1;
                                    state_t next = start;
                                    given g;
                                    g.drop_slot = drop;
                                    // Three bits of the target's index give the facts, which
                                    // varies them without three more loops. Index 5, binary 101,
                                    // has the left hand busy, the mask unusable and the night
                                    // vision worn.
                                    g.left_hand_busy = (t & 1) != 0;
                                    g.gasmask_usable = (t & 2) != 0;
                                    g.nightvision_worn = (t & 4) != 0;
                                    const transition_result r = run(next, prepared[t], g);
                                    const std::string where = describe(start) + " / " + targets[t];
                                    // Fatal checks, unlike those of the tables: with 5 x 4 x 4 x 7
                                    // x 4 x 3 x 21 x 4 = 564480 runs, one broken rule could
                                    // otherwise print a flood of failures.
                                    ASSERT_TRUE(in(next.item, {0, 1, 2, 3, inventory_player::no_kind})) << where;
                                    ASSERT_TRUE(in(next.action, {0, 1, 5, 255})) << where;
                                    ASSERT_TRUE(in(next.gasmask, {0, 1, 5, 255})) << where;
                                    ASSERT_TRUE(in(next.nightvision, {0, 1, 2, 3, 4, 5, 255})) << where;
                                    ASSERT_TRUE(in(next.charger, {0, 1, 5, 255})) << where;
                                    for (const one_shot& s : one_shots)
                                        ASSERT_TRUE(in(next.*s.field, {0, 1})) << where;
                                    ASSERT_TRUE(in(r.schedule, {0, 1, 2})) << where;
                                    // The rules may leave a real wish alone or withdraw it;
                                    // setting one to another phase would fail here. The same holds
                                    // for the charger.
                                    ASSERT_TRUE(in(r.real_gasmask, {transition_result::keep, 255})) << where;
                                    ASSERT_TRUE(in(r.real_charger, {transition_result::keep, 255})) << where;
                                    // With an item, each of the listed actions makes sense;
                                    // without one, only 255 does.
                                    const bool valid_hands = item == inventory_player::no_kind ? action == 255 : true;
                                    if (valid_hands) {
                                        // The invariant that a step must keep is that hands
                                        // without an item have no action. It is asked only of
                                        // starts that already kept it, since the rules need not
                                        // repair a broken pair.
                                        ASSERT_TRUE(next.item != inventory_player::no_kind || next.action == 255)
                                            << where;
                                    }
                                    ++checked;
                                }
    // Guards against a sweep that passes because it ran nothing, for example after one of the
    // lists was emptied.
    EXPECT_GT(checked, 0u);
}
