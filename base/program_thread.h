// SPDX-License-Identifier: GPL-3.0-or-later
// The program thread's way out: once stopped it never runs another statement.
#pragma once

// Marks the program thread finished, waits for the stop request and parks the thread for good
// (the host thread ends the process around it).
[[noreturn]] void program_thread_stop();
