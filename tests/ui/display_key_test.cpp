// The display key of the one-copy lock: every name of one display server gives one key, and
// different servers give different keys.

#include "ui/display_key.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Turns the result of DisplayKey into a string that EXPECT_EQ can compare, with "(none)" standing
// for a refusal. The buffer of 128 bytes also sets the length at which a long name no longer fits,
// which the hash test relies on.
std::string Key(const char* platform, const char* x11, const char* wayland = nullptr,
                const char* runtime = nullptr) {
    char key[128];
    if (!DisplayKey(platform, x11, wayland, runtime, key, sizeof key)) {
        return "(none)";
    }
    return key;
}

// One row checks both stages, the parsed parts and the finished key, so a failure shows whether
// the name was read wrongly or the key was built wrongly.
struct X11Case {
    const char* What;
    const char* Display;
    X11Transport Transport;
    // Empty for local and invalid names, the lower-case host for tcp, and the whole path for
    // X11Path.
    const char* Host;
    unsigned long Number;
    unsigned long Screen;
    const char* Key; // on the xcb platform
};

// Rows with equal keys are names of one server. ":10" and "localhost:10" stay apart as "xcb-10"
// and "xcb-localhost-10", because the second may be another server behind a tunnel. Colons and
// slashes in a host or path are percent-encoded, so "fe80::1" with display 2 gives
// "xcb-fe80%3A%3A1-2". A name that does not parse leaves the platform name alone.
const X11Case X11Cases[] = {
    {"the local display", ":0", X11Local, "", 0, 0, "xcb-0"},
    {"a screen of it", ":0.1", X11Local, "", 0, 1, "xcb-0"},
    {"its unix host", "unix:0", X11Local, "", 0, 0, "xcb-0"},
    {"the unix host with a screen", "unix:0.0", X11Local, "", 0, 0, "xcb-0"},
    {"the unix protocol", "unix/:0", X11Local, "", 0, 0, "xcb-0"},
    {"the unix protocol with a host", "unix/localhost:0", X11Local, "", 0, 0, "xcb-0"},
    {"no such protocol", "localhost/unix:0", X11Invalid, "", 0, 0, "xcb"},
    {"tcp without a host", "tcp/:0", X11Invalid, "", 0, 0, "xcb"},
    {"the server's socket path", "/tmp/.X11-unix/X0", X11Local, "", 0, 0, "xcb-0"},
    {"the socket path with a screen", "/tmp/.X11-unix/X3.1", X11Local, "", 3, 1, "xcb-3"},
    {"another local display", ":10", X11Local, "", 10, 0, "xcb-10"},
    {"leading zeros are the same number", ":010", X11Local, "", 10, 0, "xcb-10"},
    {"localhost is tcp: maybe a forwarded display", "localhost:10.0", X11Tcp, "localhost", 10, 0,
     "xcb-localhost-10"},
    {"IPv4 loopback", "127.0.0.1:10", X11Tcp, "localhost", 10, 0, "xcb-localhost-10"},
    {"another loopback address", "127.0.1.1:10", X11Tcp, "localhost", 10, 0, "xcb-localhost-10"},
    {"IPv6 loopback in brackets", "[::1]:10", X11Tcp, "localhost", 10, 0, "xcb-localhost-10"},
    {"IPv6 loopback bare", "::1:10", X11Tcp, "localhost", 10, 0, "xcb-localhost-10"},
    {"the tcp protocol", "tcp/localhost:10", X11Tcp, "localhost", 10, 0, "xcb-localhost-10"},
    {"the inet6 protocol", "inet6/[::1]:10", X11Tcp, "localhost", 10, 0, "xcb-localhost-10"},
    {"a remote host, any case", "Build-Host.example:1.0", X11Tcp, "build-host.example", 1, 0,
     "xcb-build-host.example-1"},
    {"an IPv6 host", "[fe80::1]:2", X11Tcp, "fe80::1", 2, 0, "xcb-fe80%3A%3A1-2"},
    {"another socket path", "/run/x/display", X11Path, "/run/x/display", 0, 0,
     "xcb-%2Frun%2Fx%2Fdisplay"},
    {"no colon", "localhost", X11Invalid, "", 0, 0, "xcb"},
    {"no number", "host:", X11Invalid, "", 0, 0, "xcb"},
    {"a letter in the number", ":0a", X11Invalid, "", 0, 0, "xcb"},
    {"an empty screen", ":0.", X11Invalid, "", 0, 0, "xcb"},
    {"a second dot", ":0.0.0", X11Invalid, "", 0, 0, "xcb"},
    {"a number too large for any display", ":12345678901", X11Invalid, "", 0, 0, "xcb"},
    {"empty", "", X11Invalid, "", 0, 0, "xcb"},
};

// The screen is parsed but stays out of the key: ":0" and ":0.1" differ in Screen and both give
// "xcb-0".
TEST(DisplayKey, X11NamesOfOneServerShareTheirKey) {
    for (const X11Case& c : X11Cases) {
        SCOPED_TRACE(c.What);
        SCOPED_TRACE(c.Display);
        const X11Display display = ParseX11Display(c.Display);
        EXPECT_EQ(display.Transport, c.Transport);
        EXPECT_STREQ(display.Host, c.Host);
        EXPECT_EQ(display.Number, c.Number);
        EXPECT_EQ(display.Screen, c.Screen);
        EXPECT_EQ(Key("xcb", c.Display), c.Key);
    }
    // An unset name gives the same key as an unparsable one, not a refusal.
    EXPECT_EQ(Key("xcb", nullptr), "xcb") << "DISPLAY unset";
}

struct WaylandCase {
    const char* What;
    const char* Display; // WAYLAND_DISPLAY; null when unset
    const char* Runtime; // XDG_RUNTIME_DIR; null when unset
    const char* Key;
};

// The key is "wayland-" and the socket's name when the socket lies directly in the runtime folder,
// otherwise its whole encoded path. "sub/wayland-0" is joined to the runtime folder first, but
// keeps the full path because a folder remains in between.
const WaylandCase WaylandCases[] = {
    {"the default socket", nullptr, "/run/user/1000", "wayland-wayland-0"},
    {"named", "wayland-0", "/run/user/1000", "wayland-wayland-0"},
    {"another", "wayland-1", "/run/user/1000", "wayland-wayland-1"},
    {"absolute in the runtime folder", "/run/user/1000/wayland-0", "/run/user/1000",
     "wayland-wayland-0"},
    {"absolute with extra slashes and dots", "/run/user/1000//./wayland-0", "/run/user/1000/",
     "wayland-wayland-0"},
    {"absolute elsewhere", "/tmp/w/wayland-0", "/run/user/1000", "wayland-%2Ftmp%2Fw%2Fwayland-0"},
    {"relative with a folder", "sub/wayland-0", "/run/user/1000",
     "wayland-%2Frun%2Fuser%2F1000%2Fsub%2Fwayland-0"},
    {"no runtime folder", "wayland-0", nullptr, "wayland-wayland-0"},
};

TEST(DisplayKey, AWaylandDisplayIsItsSocket) {
    for (const WaylandCase& c : WaylandCases) {
        SCOPED_TRACE(c.What);
        // The X11 name ":0" is passed here and null below, with one expected key, so DISPLAY must
        // not influence a Wayland key.
        EXPECT_EQ(Key("wayland", ":0", c.Display, c.Runtime), c.Key);
        // Another Wayland platform plugin reaches the same compositor.
        EXPECT_EQ(Key("wayland-egl", nullptr, c.Display, c.Runtime), c.Key);
    }
}

// For platforms other than xcb and Wayland the display names are ignored, and the encoded platform
// name is the whole key. A null or empty platform has no key at all.
TEST(DisplayKey, OtherPlatformsAreTheirName) {
    EXPECT_EQ(Key("offscreen", ":0", "wayland-0", "/run/user/1000"), "offscreen");
    EXPECT_EQ(Key("vnc", nullptr), "vnc");
    EXPECT_EQ(Key("a/b", nullptr), "a%2Fb");
    EXPECT_EQ(Key("", ":0"), "(none)");
    EXPECT_EQ(Key(nullptr, ":0"), "(none)");
}

TEST(DisplayKey, ALongKeyIsAHashOfABoundedLength) {
    // Written out, "xcb-", 200 letters and "-0" would take 206 characters, more than the buffer in
    // Key holds, so the short form must be used.
    const std::string host(200, 'h');
    const std::string display = host + ":0";
    const std::string other = host + ":1";
    const std::string key = Key("xcb", display.c_str());
    // The start "xcb-h" takes 3 + 2 characters and stays readable. The other 16 must tell the
    // displays apart, since both hosts begin alike.
    EXPECT_EQ(key.size(), 3u + 2u + 16u) << key;
    EXPECT_EQ(key.compare(0, 5, "xcb-h"), 0) << key;
    EXPECT_NE(key, Key("xcb", other.c_str())) << "two displays, two keys";
    EXPECT_EQ(key, Key("xcb", (host + ":0.1").c_str())) << "two screens, one key";
    char small[8];
    // "xcb-0" needs five characters and a terminator. A capacity of 5 must therefore be refused
    // rather than cut, and 6 is just enough.
    EXPECT_FALSE(DisplayKey("xcb", ":0", nullptr, nullptr, small, 5));
    EXPECT_TRUE(DisplayKey("xcb", ":0", nullptr, nullptr, small, 6));
    EXPECT_STREQ(small, "xcb-0");
}

} // namespace
