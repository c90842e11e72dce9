// What another process is doing, as the kernel shows it: where it sleeps.
// A test that must act only once a program sits in a given wait (a key
// wait, a read of a pipe that has run dry) has no event for it but the
// kernel's own state, read here from /proc/PID/wchan until a deadline.
// Where there is no /proc (systems other than Linux) each wait fails.
#pragma once

#include <sys/types.h>

namespace bbs::testing {

/// Waits until the process sleeps in poll(), as it does while it waits for
/// a key (and not in the pause before the failure report's key wait, whose
/// keys would be discarded); false after ten seconds.
bool waitUntilPolling(pid_t process);

/// Waits until the process has paused before the failure report's key
/// wait and then waits for the key; false after ten seconds.  For a report
/// that cannot be seen (the window too small for it): where it can, wait
/// for its "Hit any key" and then for waitUntilPolling.
bool waitUntilKeyWait(pid_t process);

/// Waits until the process has taken every byte out of the pipe (the
/// test's end of it) and sleeps in a read of a pipe, waiting for more;
/// false after ten seconds.
bool waitUntilWaitingForMore(pid_t process, int pipe);

/// Waits until the process sleeps in a write to a terminal whose output is
/// held (see terminal_hold.h); false after ten seconds.
bool waitUntilWritingToAHeldTerminal(pid_t process);

/// The bytes the process has written so far by every write it made (the
/// kernel's count); 0 where it cannot be read.
unsigned long long bytesWrittenBy(pid_t process);

/// Waits until the process has written more than `bytes` bytes in all (see
/// bytesWrittenBy): a write it waited in has been carried out; false after
/// ten seconds.
bool waitUntilWrittenMoreThan(pid_t process, unsigned long long bytes);

}  // namespace bbs::testing
