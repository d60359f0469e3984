#pragma once

#include <cstddef>

// The user's folder for the one-copy lock and socket, the same for every start of the user on
// this machine: $XDG_RUNTIME_DIR where it is set; else the session's folder /run/user/<uid>
// where it exists (a start that lost the variable finds a start that has it); else
// <$TMPDIR or /tmp>/tavik-<uid>, made on first use. A folder found is a directory of the
// user's own that no one else may enter (no link, mode 0700 or narrower), so no other user
// can have planted or can watch what goes into it.
//
// Returns true with the folder in out. False where there is none that is safe, with the
// reason in problem ("'/tmp/tavik-1000' belongs to another user").
bool FindRuntimeFolder(char* out, size_t capacity, char* problem, size_t problemCapacity);
