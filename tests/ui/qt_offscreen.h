#pragma once

// The toolkit for the desktop dialog's test programs: one application on the offscreen
// platform, with a private configuration and runtime folder for the store and the one-copy
// lock.

// Creates the application once (argv[0] is name); later calls do nothing.
void StartOffscreenApplication(const char* name);

class QDialog;
// Destroys any open main dialog, creates a new one, shows it and waits until it is the active
// window; null when it cannot be created or does not become active.
QDialog* ShowNewMainDialog();
