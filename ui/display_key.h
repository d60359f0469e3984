#pragma once

#include <cstddef>

// The display a copy of tavik runs on, as a part of a file name: two starts that reach the
// same display server get the same key, whatever form their display was given in.

// An X11 display name as the X library reads it: [PROTOCOL/][HOST]:NUMBER[.SCREEN], or the
// path of the server's socket.
enum X11Transport {
    X11Invalid = 0,
    X11Local = 1, // the local socket of display Number (":0", "unix:0", "unix/host:0")
    X11Tcp = 2,   // display Number of Host over TCP ("localhost:10", "[::1]:0")
    X11Path = 3,  // a socket named by its path (Host holds the path)
};
struct X11Display {
    X11Transport Transport;
    char Host[256]; // X11Tcp: the host, lower case, "localhost" for every loopback name
    unsigned long Number;
    unsigned long Screen;
};
X11Display ParseX11Display(const char* display);

// The key: "<platform>-<display>" with the display in a canonical form ("xcb-0",
// "xcb-localhost-10", "wayland-wayland-0"), the platform alone where it has no display
// ("offscreen"). The screens of one X server are one display; a Wayland display is its
// socket, WAYLAND_DISPLAY relative to the runtime folder or absolute. Only letters, digits,
// '-', '.' and '_' appear, any other byte as "%XX"; a key that would be longer than 64 bytes
// is a hash of itself. x11Display, waylandDisplay, runtimeFolder may be null (not set).
// False when it does not fit out.
bool DisplayKey(const char* platform, const char* x11Display, const char* waylandDisplay,
                const char* runtimeFolder, char* out, size_t capacity);
