#pragma once

class QWidget;

// One copy of the program per user and display. The first copy holds a lock (released by
// the system however the process ends, so a crashed copy blocks nothing) and listens on a
// local socket beside it; a later start asks it to come to the front and ends.
//
// Both live in the user's runtime folder (ui/runtime_folder.h), named for the display
// (ui/display_key.h).

enum InstanceClaim {
    FirstCopy = 1,   // this process is the only copy: it shows the dialog
    AnotherCopy = 0, // another copy runs and was asked to come to the front
};
// Needs the application object. x11Display is the toolkit's -display option (null for
// $DISPLAY). Where no lock can be taken at all (no safe runtime folder), the program runs
// unguarded rather than not at all.
InstanceClaim ClaimSingleInstance(const char* x11Display);
// The window that later starts bring to the front (a modal window over it comes first).
void SetFrontWindow(QWidget* window);
// Stops listening, removes the socket and releases the lock.
void ReleaseSingleInstance();

// The socket is "<runtime folder>/tavik-<display key>.socket" (the lock the same with
// ".lock"); a later start writes FrontRequest, the first copy answers FrontAnswer once its
// window is at the front.
extern const char FrontRequest[]; // "front\n"
extern const char FrontAnswer[];  // "shown\n"
