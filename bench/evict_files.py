#!/usr/bin/python3
"""Drops the given files (one path a line on standard input) from the page cache, and only
them: each is flushed (a file written a moment ago may still be dirty) and then advised
POSIX_FADV_DONTNEED. Files that cannot be opened are passed over; the count of files dropped
goes to standard output."""

import os
import sys

dropped = 0
for line in sys.stdin:
    path = line.rstrip("\n")
    if not path:
        continue
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    except OSError:
        continue
    try:
        os.fdatasync(fd)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        dropped += 1
    except OSError:
        pass
    finally:
        os.close(fd)
print(dropped)
