#pragma once

class QDialog;

// The desktop program: one copy per user and display, dialog 107 until Close. Returns the
// exit code: the dialog's result (0 after Close, also when the session asks the program to
// end), 0 when another copy was brought to the front instead, -1 when the dialog cannot be
// made. opened, when given, sees the dialog just before it is shown.
int RunDesktopProgram(int& argc, char** argv, void (*opened)(QDialog* dialog) = nullptr);
