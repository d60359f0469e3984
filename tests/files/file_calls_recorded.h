#pragma once

#include <functional>
#include <string>
#include <vector>
#include <windows.h>

// A backend of files/file_calls_win32.h for tests: each call is made for real and recorded
// as "<call> <file name>[ <file name>][ <flag>]", the unique part of a temporary name as "*"
// (".t.rtf.tavik-*"); a call may be told to fail instead, with a given error.

// The calls since the last ClearRecordedCalls.
const std::vector<std::string>& RecordedCalls();
// Forgets the calls and the failures to come.
void ClearRecordedCalls();
// The nth call from now (1 = the next) recorded as call fails with error, changing nothing.
void FailCall(const std::string& call, int nth, DWORD error);
// Runs action once, just before the next call recorded as call is made (as another program
// would act at that moment); its own calls are recorded too.
void BeforeCall(const std::string& call, std::function<void()> action);
