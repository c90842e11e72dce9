// Requests from outside to stop: SIGTERM, SIGHUP (the terminal has gone),
// SIGINT and SIGQUIT sent by another process.  (Keys never raise them: the
// terminal's ISIG is off, so Ctrl-C reaches the line editor as a key.)
//
// A stop must not lose what the program has written: the channels hold up
// to a block each that is not on disk yet.  So the first such signal is only
// noted, and the program stops at its next stop point: the start of every
// readLine, which each conversion loop reaches once a line, every block
// read from a file (so that a line that never ends is no trap), and every wait
// for a key.  There it ends like a break without "*Break*": the channels are
// closed and written out, the terminal is put back, and then the signal is
// passed on with its usual action, so that whoever sent it sees the process
// ended by it.  A second signal while the first waits for a stop point ends
// the process at once, after the emergency hook has put the terminal back:
// the way out if a stop point never comes.
#pragma once

namespace bbs {

/// Installs the handlers and ignores SIGXFSZ, so that a write past the
/// file size limit fails as a full disk (once; later calls do nothing).
void watchStopSignals();

/// The stop signal noted and not yet passed on; 0 when none.
int stopSignalNoted();

/// Ends the program through an EndRequest naming the signal when a stop
/// signal has been noted; returns at once otherwise.
void stopIfSignalled();

/// Async-signal-safe: notes a wake and puts a byte into the stop watcher's
/// own pipe, so that the wait for input going on, or the next one, that
/// takes wakes ends (the terminal's resize and continue use it to ask for a
/// redraw).  Before watchStopSignals only the note is made.
void wakeInputWait();

/// True once for the wakes noted since the last call, false when there
/// were none; the note is cleared and the pipe emptied.
bool takeWake();

/// Waits until the descriptor has input (or an end or error to report),
/// the milliseconds have passed (-1: no limit) or, with endOnWake, a wake
/// is noted (before the wait or during it), and returns poll()'s events for
/// the descriptor, 0 on a timeout or a wake.  A wake that comes during any
/// wait has its byte taken out of the pipe there, so that no later wait
/// finds the pipe readable with nothing new to report; the note stays for
/// takeWake, and a wait without endOnWake goes on.  A stop signal noted
/// before or during the wait ends the program through stopIfSignalled
/// instead.
short waitForInput(int descriptor, int timeoutMilliseconds, bool endOnWake = false);

/// The async-signal-safe function that a second signal calls before the
/// process ends (null: none); it puts the terminal back.
void setEmergencyStopHook(void (*hook)());

/// Passes a noted stop signal on with its usual action, which ends the
/// process; returns when none was noted.  Called once everything else has
/// been put back.
void passOnStopSignal();

}  // namespace bbs
