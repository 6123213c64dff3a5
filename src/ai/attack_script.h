#pragma once
// What a brain asks of an attack's script graph: to run the graph's start
// handler, and its stop handler with why the attack ended (0 completed,
// 1 broken off), each only when the graph has one (vs::core::on_start,
// vs::core::on_stop). The AI declares the two calls; the script core, a
// layer above, defines them (objects/vs/vs_core.cpp), so that a brain runs
// a graph without including the script core.
//
// Threads: the thread that runs the graph.

namespace vs {
class core;
}

void ai_script_start(vs::core& script);
void ai_script_stop(vs::core& script, int interrupted);
