#pragma once

// The toolkit for the desktop dialog's test programs: one application on the offscreen
// platform, with a private configuration and runtime folder for the store and the one-copy
// lock.

// Creates the application once (argv[0] is name); later calls do nothing.
void StartOffscreenApplication(const char* name);
