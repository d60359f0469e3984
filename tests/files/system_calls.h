#pragma once

// The file calls of the code under test, seen and steered through the linker (--wrap): each
// call of these kinds can be recorded, and the nth one from now made to fail. Only the test
// programs that link system_calls.cpp with the wrap options have it.

#include <string>
#include <sys/types.h>
#include <vector>

enum SystemCall {
    CallWrite,
    CallPwrite,
    CallFsync,
    CallRename,
    CallLinkat,
    CallFtruncate,
    CallFallocate,
    CallKinds
};

// The nth call of that kind from now (1 the next) fails with error; the others go through.
void FailCall(SystemCall call, int nth, int error);
// As if the file system had no O_TMPFILE: such an open fails with EOPNOTSUPP.
void RefuseUnnamedFiles(bool refuse);
// The next file that an O_EXCL open creates is removed right after, as a cleaner would.
void RemoveNextCreatedFile();
// Back to the system's own calls, nothing recorded.
void ResetSystemCalls();

// Records the calls from now: "write", "pwrite", "fsync file", "fsync folder", "rename",
// "link", "ftruncate", "fallocate".
void StartTrace();
std::vector<std::string> Trace();
// The inode of what each "fsync" of the trace flushed, in order.
std::vector<ino_t> TracedFlushes();
