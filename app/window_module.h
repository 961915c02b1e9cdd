// The half of the program that needs Qt, the window and the PDF layout, built as a module of
// its own that the program loads only when one of them is asked for.
#pragma once

#include "app/command_line.h"
#include "app/placement.h"

// The module's file name, and where it lies when installed, seen from the program's folder;
// the program looks beside itself first.
inline constexpr const char* kWindowModuleName = "libtallimo-window.so";

// The module's one entry point: opens the window, or writes the PDF, as options.Run says
// (Window or Pdf), and returns the exit status.
extern "C" int TallimoWindowMain(int argc, char** argv, const tallimo::Options* options,
                                 const tallimo::Placement* placement);
inline constexpr const char* kWindowMainName = "TallimoWindowMain";
using WindowMain = decltype(&TallimoWindowMain);
