#pragma once
// base_combat_task: what every combat task does as it starts and ends
// (the combat tasks call these from their own activation hooks): the
// brain enters the danger state at once ("GOTO COMBAT") and the body's bit
// in its squad's combat-member mask is set; at the end the bit is cleared,
// but only while the body lives: a body that dies fighting keeps its bit.
// A body outside its squad's member table changes nothing.
//
// Threads: the brain's thread.

class ai_brain_unit;

class base_combat_task {
public:
    static void on_activate(ai_brain_unit& brain);
    static void on_deactivate(ai_brain_unit& brain);
};
