#pragma once
// The random selector: "in" fires "out_1" with the block's probability and
// "out_2" otherwise, drawing once from the game's shared generator. It
// grants the script one second try: the first "failed_1" after an "in"
// fires "out_2", the first "failed_2" fires "out_1" (whichever branch "in"
// took); further failure signals wait for the next "in". The flags are set
// before "in" signals, so a branch that fails inside that signal gets its
// second try at once.
//
// Level data: the block base's "posx", "posy"; "probability" (fp32),
// "me_called" and "other_called" (bool), the flags the block starts with.
// Damaged data keep the defaults, with one "!G" line. Nothing is saved with
// the game, and target queries do not pass through the block.
//
// Threads: the thread that runs the graph; the game generator is stepped
// as a plain read-modify-write.

#include "objects/vs/vs_block.h"

namespace vs {

class random_selector_2 : public block {
public:
    pin_input in{this, on<&random_selector_2::on_in>{}};
    pin_input failed_1{this, on<&random_selector_2::on_failed_1>{}};
    pin_input failed_2{this, on<&random_selector_2::on_failed_2>{}};
    pin_output out_1;
    pin_output out_2;

    float probability = 0.5f;
    bool me_called = false;
    bool other_called = false;

    void on_in();
    void on_failed_1() { second_try(out_2); }
    void on_failed_2() { second_try(out_1); }

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    void second_try(const pin_output& other);
};

} // namespace vs
