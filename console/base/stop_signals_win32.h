// What the Windows console backend needs of the stop events beyond
// stop_signals.h.
//
// On Windows the requests to stop are the console's control events:
// Ctrl-Break, the console window closed, the user logging off and the
// system shutting down.  Each is only noted, like a stop signal on Unix, and
// the program stops at its next stop point, where the channels are written
// out; the thread that delivers the event waits for that before Windows may
// end the process.  While a console keyboard reads keys, Ctrl-C is no stop:
// it is the break key, handed to the keyboard through the break hook;
// without one (a run from the command line) it stops like Ctrl-Break.
#pragma once

namespace bbs {

/// Waits until the handle (a console input buffer, an event) is signalled
/// or the milliseconds have passed (-1: no limit); true when it was
/// signalled.  A stop event noted before or during the wait ends the
/// program through stopIfSignalled instead.
bool waitForHandle(void* handle, int timeoutMilliseconds);

/// The function the Ctrl-C event calls, on the thread that delivers it
/// (null: none); the console's keyboard queues the break key there.
void setBreakEventHook(void (*hook)());

/// The exit code of a process that a control event ended.
inline constexpr unsigned kControlEventExitCode = 0xC000013A;

}  // namespace bbs
