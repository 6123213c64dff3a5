#pragma once
// What a brain asks of an attack's script graph: to run the graph's start
// handler, and its stop handler with why the attack ended (0 completed,
// 1 broken off), each only when the graph has one (vs::core::on_start,
// vs::core::on_stop). The script core defines them (objects/vs/vs_core.cpp);
// the brains above call them (ai/ai_brain_unit.cpp) without the script
// core's own header.
//
// Threads: the thread that runs the graph.

namespace vs {
class core;
}

void ai_script_start(vs::core& script);
void ai_script_stop(vs::core& script, int interrupted);
