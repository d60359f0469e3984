// Linked into the desktop program and its tests where they are built with the sanitizers:
// LeakSanitizer reads these at exit. The toolkit and the system libraries under it keep
// caches for the life of the process (fonts, the bus connection, the display's), which the
// exit does not free; a leak of the program's own is still reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:libQt6Core.so\n"
           "leak:libQt6Gui.so\n"
           "leak:libQt6XcbQpa.so\n"
           "leak:libxcb\n";
}

// Without the list of suppressions used at every exit.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
