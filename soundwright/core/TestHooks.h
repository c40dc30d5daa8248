#pragma once
// Test-only hooks for tests that start the real program as a child process
// (crash recovery). Each does nothing unless its environment variable is set:
//
//   SW_TEST_ANSWERS="yes,no,cancel,ok"  every message box is printed to
//       stdout ("message: <text>") and answered from the list in order
//       (the box's cancel-most button once the list is used up).
//   SW_TEST_SCRIPT="step;step;..."  after the start steps, runs the steps
//       and prints "done: <step>" after each:
//       select A B | cursor X | cut | paste | undo | effect <action> v,v,... |
//       save (its format dialog accepted) | journal (waits until the journal is on disk) | dump (name,
//       modified flag, length and a hash of each channel's samples) |
//       hold P (an operation's progress stops at P percent until killed) |
//       quit
#include <QString>

class TMainForm;

// Whether a script is to run (the start steps then wait for it).
bool TestScriptRequested();
// Installs the answering message service; with a script, runs the start
// steps and then the script from the event loop.
void StartTestHooks(TMainForm& window);

// The hash "dump" prints: FNV-1a 64 over the bits of the float samples.
quint64 SampleHash(const float* samples, qint64 count, quint64 hash = 1469598103934665603ULL);
