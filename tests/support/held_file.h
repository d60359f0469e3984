#pragma once

// A writer's lock on a file, as a live replacement holds it on its temporary file: an open
// file description of its own, which ends with close or with its process.

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

// The open descriptor that holds the lock; close it to end the hold.
inline int HoldLikeAWriter(const std::filesystem::path& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    EXPECT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0) << path;
    return fd;
}
