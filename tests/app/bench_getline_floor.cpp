// The floor under `tallimo --eval` for the benchmark: reads standard input line by line with
// getline and writes each line back, so that what is left over in the calculator's figure is
// the typing and the answers, not the reading and writing (not a test).
#include <stdio.h>
#include <stdlib.h>

int main() {
    char* line = nullptr;
    size_t capacity = 0;
    ssize_t got = 0;
    while ((got = getline(&line, &capacity, stdin)) > 0) {
        if (fwrite(line, 1, static_cast<size_t>(got), stdout) != static_cast<size_t>(got)) {
            return 2;
        }
    }
    free(line);
    return ferror(stdin) || fflush(stdout) != 0 ? 2 : 0;
}
