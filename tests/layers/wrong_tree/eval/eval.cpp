// The evaluator reaching up into the window.
#include "ui/window.h"
