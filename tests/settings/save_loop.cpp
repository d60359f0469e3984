// Saves the two jobs of save_loop_jobs.h by turns until it is killed, in the configuration
// folder of its environment. Writes one byte to its standard output after each save, so that
// whoever kills it knows that it is saving.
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
        const char result = SaveSettings(jobs[turn % 2]) == 1 ? '1' : '0';
        if (write(STDOUT_FILENO, &result, 1) != 1) {
            return 1;
        }
    }
}
