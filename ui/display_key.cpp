#include "ui/display_key.h"

#include "catalog/face_cache.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t LongestKey = 64;

// Digits only, at least one, at most nine (no display number or screen is larger).
bool ParseNumber(const char* begin, const char* end, unsigned long& value) {
    if (begin == end || end - begin > 9) {
        return false;
    }
    value = 0;
    for (const char* p = begin; p < end; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned long>(*p - '0');
    }
    return true;
}

// "NUMBER" or "NUMBER.SCREEN".
bool ParseNumberAndScreen(const char* text, X11Display& display) {
    const char* end = text + std::strlen(text);
    const char* dot = std::strchr(text, '.');
    display.Screen = 0;
    if (dot == nullptr) {
        return ParseNumber(text, end, display.Number);
    }
    return ParseNumber(text, dot, display.Number) && ParseNumber(dot + 1, end, display.Screen);
}

bool IsLoopback(const char* host) {
    if (std::strcmp(host, "localhost") == 0 || std::strcmp(host, "::1") == 0) {
        return true;
    }
    if (std::strncmp(host, "127.", 4) != 0) {
        return false;
    }
    return std::strspn(host, "0123456789.") == std::strlen(host);
}

// The server's own socket of display N: the path the X library connects to for ":N".
bool IsLocalSocketPath(const char* path, X11Display& display) {
    static const char Folder[] = "/tmp/.X11-unix/X";
    return std::strncmp(path, Folder, sizeof Folder - 1) == 0 &&
           ParseNumberAndScreen(path + sizeof Folder - 1, display);
}

// A key under construction; Fits turns false once anything did not fit.
struct KeyText {
    char* Out;
    size_t Capacity;
    size_t Length;
    bool Fits;

    void Add(const char* text, size_t length) {
        if (!Fits || Length + length >= Capacity) {
            Fits = false;
            return;
        }
        std::memcpy(Out + Length, text, length);
        Length += length;
        Out[Length] = '\0';
    }
    void Add(const char* text) { Add(text, std::strlen(text)); }
    // Letters, digits, '-', '.' and '_' as they are; any other byte as "%XX".
    void AddEscaped(const char* text, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                               (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
            if (plain) {
                Add(reinterpret_cast<const char*>(&c), 1);
            } else {
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", c);
                Add(escaped, 3);
            }
        }
    }
    void AddEscaped(const char* text) { AddEscaped(text, std::strlen(text)); }
    void AddNumber(unsigned long number) {
        char digits[24];
        std::snprintf(digits, sizeof digits, "%lu", number);
        Add(digits);
    }
};

// A path without empty and "." steps: "/run/user//1000/./" is "/run/user/1000". ".." stays
// (through a link it need not be the folder above).
void NormalizePath(const char* path, char* out, size_t capacity) {
    KeyText text = {out, capacity, 0, true};
    out[0] = '\0';
    if (path[0] == '/') {
        text.Add("/");
    }
    for (const char* step = path; *step != '\0';) {
        const size_t length = std::strcspn(step, "/");
        const bool empty = length == 0 || (length == 1 && step[0] == '.');
        if (!empty) {
            if (text.Length > 0 && out[text.Length - 1] != '/') {
                text.Add("/");
            }
            text.Add(step, length);
        }
        step += length;
        if (*step == '/') {
            ++step;
        }
    }
}

void AddX11Display(KeyText& key, const char* name) {
    const X11Display display = ParseX11Display(name);
    switch (display.Transport) {
    case X11Tcp:
        key.Add("-");
        key.AddEscaped(display.Host);
        [[fallthrough]]; // then the number, as a local display has it
    case X11Local:
        key.Add("-");
        key.AddNumber(display.Number);
        break;
    case X11Path:
        key.Add("-");
        key.AddEscaped(display.Host);
        break;
    case X11Invalid:
        break; // the toolkit cannot connect to it either
    }
}

// The socket, relative to the runtime folder where it lies in it.
void AddWaylandDisplay(KeyText& key, const char* name, const char* runtimeFolder) {
    if (name == nullptr || *name == '\0') {
        name = "wayland-0";
    }
    char path[4096];
    if (name[0] == '/' || runtimeFolder == nullptr || *runtimeFolder == '\0') {
        NormalizePath(name, path, sizeof path);
    } else {
        char joined[4096];
        std::snprintf(joined, sizeof joined, "%s/%s", runtimeFolder, name);
        NormalizePath(joined, path, sizeof path);
    }
    char folder[4096] = "";
    if (runtimeFolder != nullptr) {
        NormalizePath(runtimeFolder, folder, sizeof folder);
    }
    const size_t folderLength = std::strlen(folder);
    const char* relative = path;
    if (folderLength > 0 && std::strncmp(path, folder, folderLength) == 0 &&
        path[folderLength] == '/' && std::strchr(path + folderLength + 1, '/') == nullptr) {
        relative = path + folderLength + 1;
    }
    key.Add("-");
    key.AddEscaped(relative);
}

} // namespace

X11Display ParseX11Display(const char* name) {
    X11Display display = {X11Invalid, "", 0, 0};
    if (name == nullptr || *name == '\0') {
        return display;
    }
    if (name[0] == '/') {
        if (IsLocalSocketPath(name, display)) {
            display.Transport = X11Local;
        } else if (std::strlen(name) < sizeof display.Host) {
            display = {X11Path, "", 0, 0};
            std::strcpy(display.Host, name);
        }
        return display;
    }
    // [PROTOCOL/]HOST:NUMBER[.SCREEN], the protocol before the last slash and the number
    // after the last colon (an IPv6 host has colons of its own).
    const char* slash = std::strrchr(name, '/');
    const char* rest = slash != nullptr ? slash + 1 : name;
    const char* colon = std::strrchr(rest, ':');
    if (colon == nullptr || !ParseNumberAndScreen(colon + 1, display)) {
        return {X11Invalid, "", 0, 0};
    }
    const char* host = rest;
    size_t hostLength = static_cast<size_t>(colon - rest);
    if (hostLength >= 2 && host[0] == '[' && host[hostLength - 1] == ']') {
        ++host;
        hostLength -= 2;
    }
    if (hostLength >= sizeof display.Host) {
        return {X11Invalid, "", 0, 0};
    }
    for (size_t i = 0; i < hostLength; ++i) {
        const char c = host[i];
        display.Host[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    display.Host[hostLength] = '\0';
    // As the X library connects: the protocol "unix" is the local socket whatever the host;
    // "tcp", "inet" and "inet6" need a host; without a protocol, no host and the host "unix"
    // are the local socket, any other host is reached over TCP.
    const size_t protocolLength = slash != nullptr ? static_cast<size_t>(slash - name) : 0;
    const auto protocolIs = [&](const char* wanted) {
        return protocolLength == std::strlen(wanted) &&
               std::strncmp(name, wanted, protocolLength) == 0;
    };
    bool local = false;
    if (slash == nullptr) {
        local = hostLength == 0 || std::strcmp(display.Host, "unix") == 0;
    } else if (protocolIs("unix")) {
        local = true;
    } else if (!(protocolIs("tcp") || protocolIs("inet") || protocolIs("inet6")) ||
               hostLength == 0) {
        return {X11Invalid, "", 0, 0};
    }
    if (local) {
        display.Transport = X11Local;
        display.Host[0] = '\0';
    } else {
        display.Transport = X11Tcp;
        if (IsLoopback(display.Host)) {
            std::strcpy(display.Host, "localhost");
        }
    }
    return display;
}

bool DisplayKey(const char* platform, const char* x11Display, const char* waylandDisplay,
                const char* runtimeFolder, char* out, size_t capacity) {
    if (capacity == 0) {
        return false;
    }
    out[0] = '\0';
    if (platform == nullptr || *platform == '\0') {
        return false;
    }
    char full[8192];
    KeyText key = {full, sizeof full, 0, true};
    size_t platformLength;
    if (std::strcmp(platform, "xcb") == 0) {
        key.Add("xcb");
        platformLength = key.Length;
        AddX11Display(key, x11Display);
    } else if (std::strncmp(platform, "wayland", 7) == 0) {
        key.Add("wayland"); // "wayland-egl" and the like reach the same compositor
        platformLength = key.Length;
        AddWaylandDisplay(key, waylandDisplay, runtimeFolder);
    } else {
        key.AddEscaped(platform);
        platformLength = key.Length;
    }
    if (!key.Fits) {
        return false;
    }
    KeyText result = {out, capacity, 0, true};
    if (key.Length <= LongestKey) {
        result.Add(full, key.Length);
        return result.Fits;
    }
    // The platform, then a hash of the whole key: a file name of a bounded length.
    const uint64_t hash =
        FaceCacheChecksum(reinterpret_cast<const unsigned char*>(full), key.Length);
    char hashed[24];
    std::snprintf(hashed, sizeof hashed, "-h%016llx", static_cast<unsigned long long>(hash));
    result.Add(full, platformLength < LongestKey - 18 ? platformLength : LongestKey - 18);
    result.Add(hashed);
    return result.Fits;
}
