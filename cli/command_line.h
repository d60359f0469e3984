#pragma once

// The whole of tavik-catalog: parses the arguments, runs the job, reports on the console.
// Returns the process's exit status.
int RunCommandLine(int argc, char** argv);
