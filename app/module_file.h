// The window's module as a file, looked at before it is mapped: a plain file, whole, a shared
// library of this machine, and of the same build as the program.
#pragma once

#include <string>
#include <string_view>

namespace tallimo {

// The section of the module that holds its build tag, a text ending in a NUL.
#define TALLIMO_BUILD_TAG_SECTION ".tallimo_build_tag"

// What the look at a module's file found.
struct ModuleFile {
    enum class Verdict {
        Missing,  // nothing at the path
        Usable,   // a module of this build, whole: it may be mapped
        Refused,  // something that must not be mapped; Why says what it is
    };
    Verdict Is = Verdict::Missing;
    std::string Why;  // "it is not a plain file", "it is cut short (...)", ...
};

// Looks at the file at path without mapping it and without waiting on it: a FIFO or a device
// is never read, a folder never opened as a library. A module is usable when it is a plain
// file, an ELF shared library of the program's own class, byte order and machine, long enough
// for every part its headers name (a file cut short would fault when a part past its end is
// touched), and when its build tag section holds build_tag. Every read is bounded by the
// headers' own sizes, which are bounded too.
ModuleFile CheckModuleFile(const std::string& path, std::string_view build_tag);

}  // namespace tallimo
