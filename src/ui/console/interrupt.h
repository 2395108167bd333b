#pragma once

#include <termios.h>

namespace ui {

// Ctrl-C in the terminal front end. The handler ends the program at once, as a kill would (what
// was committed stays, the resume note included), after it has put back the terminal's settings
// and said on stderr what the interruption left:
//  - before an update run began: "갱신하지 않고 중단하였습니다." and `cancelled_status`;
//  - once a run began (it may have written data): that the next run takes up where this one
//    stopped, and `interrupted_status`.
void InstallInterruptHandler(int cancelled_status, int interrupted_status);

// The update run has begun: from now on an interruption may leave written data behind.
void NoteRunStarted();

// The terminal settings the handler puts back on `fd` (-1: none) when it ends the program.
// `saved` must stay valid until it is withdrawn.
void RestoreTerminalOnInterrupt(int fd, const termios* saved);

// The texts the handler writes.
extern const char kInterruptedBeforeRun[];
extern const char kInterruptedDuringRun[];

}  // namespace ui
