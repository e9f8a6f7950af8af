// The message pump of long operations and the program-wide stop flag.
#pragma once

// 0: carry on, 1: stop. Set by the pump when a Cancel command (15) goes by,
// by the status windows' Cancel buttons and by failures that end a run;
// cleared by each utility when its run starts.
extern short cancelFlag;

inline constexpr int CANCEL_COMMAND = 15;

// Handles every message waiting for the program, then returns.
void pump_messages();

// Handles one waiting message the way pump_messages does (a Cancel command
// sets cancelFlag). True when one was handled; false when none was waiting,
// or only the quit message, which is left for the main loop.
bool pump_one_message();
