// The file layer reaching up into the tape's operations.
#include "tape/commit.h"
