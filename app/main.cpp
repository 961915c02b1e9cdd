// The program: one of the command-line modes, which need no display and load nothing of the
// window, or the window itself, loaded from its module only when asked for.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/eval_lines.h"
#include "app/fd_io.h"
#include "app/module_file.h"
#include "app/placement.h"
#include "app/window_module.h"
#include "core/text.h"

namespace {

// The folder that holds the running program, links resolved, as the kernel names it.
std::string ProgramFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

// Whether the window has somewhere to appear: a display the environment names (X's or
// Wayland's), or a platform chosen for Qt (QT_QPA_PLATFORM, such as offscreen, or -platform
// NAME), or an X display named on the command line (-display NAME).
bool DisplayNamed(const tallimo::Options& options) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return options.DisplayOption;
}

// The window and --pdf: the module beside the program (a build folder, a portable copy),
// else in the library folder it is installed to. A module that is no plain file, is cut short
// or comes from another build is refused before it is mapped.
int RunWindowModule(int argc, char** argv, const tallimo::Options& options,
                    const tallimo::Placement& placement) {
    if (options.Run == tallimo::Mode::Window && !DisplayNamed(options)) {
        std::cerr << "tallimo: cannot open the window: no display (DISPLAY is not set); the "
                     "command-line modes work without one, see tallimo --help\n";
        return tallimo::kFailed;
    }
    const std::string exe_dir = ProgramFolder();
    const std::string installed =
        (std::filesystem::path(exe_dir) / TALLIMO_MODULE_DIR).lexically_normal().string();
    for (const std::string& dir : {exe_dir, installed}) {
        const std::string path = tallimo::PathIn(dir, kWindowModuleName);
        const tallimo::ModuleFile file = tallimo::CheckModuleFile(path, TALLIMO_BUILD_TAG);
        if (file.Is == tallimo::ModuleFile::Verdict::Missing) continue;
        if (file.Is == tallimo::ModuleFile::Verdict::Refused) {
            std::cerr << "tallimo: cannot load the window's module " << path << ": " << file.Why
                      << "\n";
            return tallimo::kFailed;
        }
        // Never closed: Qt leaves work for the end of the process.
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        void* entry = module != nullptr ? ::dlsym(module, kWindowMainName) : nullptr;
        if (entry == nullptr) {
            std::cerr << "tallimo: cannot load the window's module " << path << ": " << ::dlerror()
                      << "\n";
            return tallimo::kFailed;
        }
        return reinterpret_cast<WindowMain>(entry)(argc, argv, &options, &placement);
    }
    std::cerr << "tallimo: the window's module " << kWindowModuleName << " is neither beside "
              << "the program nor in " << installed << "\n";
    return tallimo::kFailed;
}

}  // namespace

int main(int argc, char** argv) {
    using tallimo::Mode;
    const tallimo::Options options = tallimo::ParseOptions({argv + 1, argv + argc});
    if (!options.Error.empty()) {
        std::cerr << "tallimo: " << options.Error << "\n" << tallimo::ShortUsage();
        return tallimo::kFailed;
    }
    const tallimo::WriteOutput out = tallimo::WriteFd(STDOUT_FILENO);
    // --eval, --sum and --version look for no folders.
    switch (options.Run) {
        case Mode::Version:
            return tallimo::WriteText(out, tallimo::VersionText(), "the version", std::cerr);
        case Mode::Eval:
            return tallimo::EvalCommand(options.Lines, tallimo::ReadFd(STDIN_FILENO), out,
                                        std::cerr);
        case Mode::Sum:
            return tallimo::SumCommand(options.Lines, tallimo::ReadFd(STDIN_FILENO), out,
                                       std::cerr);
        default:
            break;
    }
    const tallimo::Placement placement = tallimo::ResolvePlacement(
        tallimo::ProcessPlacementInputs(ProgramFolder(), options.DataDir));
    switch (options.Run) {
        case Mode::Help:
            return tallimo::WriteText(out, tallimo::HelpText(placement), "the help text",
                                      std::cerr);
        case Mode::Print:
        case Mode::Csv:
            return tallimo::PrintTape(placement, options.Run, out, std::cerr);
        default:
            return RunWindowModule(argc, argv, options, placement);
    }
}
