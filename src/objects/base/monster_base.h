#pragma once
// monster_base: the part of every NPC body that carries its additional
// physics shell, the one the brains switch on for melee attacks and leaps
// and off again afterwards. The shell is built from a name the skeleton's
// data gives, which no skeleton here carries yet: the part keeps whether
// it is switched on, the state a shell takes up once it is built.
//
//   body.add_shell().add_shell_active(1);   // a leap in attack mode
//
// Threads: the thread that updates the body and runs its brain's steps.

class monster_base {
public:
    // On (non-zero) or off; the same state again changes nothing.
    void add_shell_active(int on) { m_active = on != 0 ? 1 : 0; }
    bool add_shell_on() const { return m_active != 0; }

private:
    int m_active = 0;
};
