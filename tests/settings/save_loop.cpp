// Saves the two jobs of save_loop_jobs.h by turns until it is killed, in the configuration
// folder of its environment. Writes 'b' to its standard output before each save and its
// result ('1' or '0') after it, so that whoever kills it knows that it saves, and whether the
// kill fell inside a save.
#include "settings/settings.h"
#include "tests/settings/save_loop_jobs.h"

#include <unistd.h>

int main() {
    char saveFile[2][SaveFileBufferSize];
    char sample[2][AdditionalSampleBufferSize];
    FontJob jobs[2];
    for (int which = 0; which < 2; ++which) {
        FillSaveLoopJob(jobs[which], saveFile[which], sample[which], which);
    }
    for (unsigned turn = 1;; ++turn) {
        const char begin = 'b';
        if (write(STDOUT_FILENO, &begin, 1) != 1) {
            return 1;
        }
        const char result = SaveSettings(jobs[turn % 2]) == 1 ? '1' : '0';
        if (write(STDOUT_FILENO, &result, 1) != 1) {
            return 1;
        }
    }
}
