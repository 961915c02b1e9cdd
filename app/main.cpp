// The program: the window, or one of the command-line modes, which run without a display.
#include <QApplication>
#include <QCoreApplication>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/eval_lines.h"
#include "app/placement.h"
#include "listing/listing_pdf.h"
#include "platform/fixed_face.h"
#include "ui/window.h"

namespace {

// The folder that holds the running program, links resolved, as the window system gives it.
std::string ProgramFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

// --pdf: the listing laid out by Qt's PDF engine, on the offscreen platform unless one is set.
int WritePdf(int argc, char** argv, const tallimo::Placement& placement, const std::string& file) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::string pdf =
        tallimo::ListingPdf(tallimo::SavedListing(placement, std::cerr), "Tallimo tape");
    return tallimo::WriteOutputFile(file, pdf, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    using tallimo::Mode;
    const tallimo::Options options = tallimo::ParseOptions({argv + 1, argv + argc});
    if (!options.Error.empty()) {
        std::cerr << "tallimo: " << options.Error << " (see tallimo --help)\n";
        return tallimo::kInOutFailed;
    }
    // Only the modes that touch the tape or the voice look for their folders.
    const bool needs_folders = options.Run != Mode::Version && options.Run != Mode::Eval;
    const tallimo::Placement placement =
        needs_folders ? tallimo::ResolvePlacement(
                            tallimo::ProcessPlacementInputs(ProgramFolder(), options.DataDir))
                      : tallimo::Placement{};
    switch (options.Run) {
        case Mode::Help:
            tallimo::Usage(std::cout, placement);
            return 0;
        case Mode::Version:
            std::cout << "tallimo " TALLIMO_VERSION "\n";
            return 0;
        case Mode::Eval:
            return tallimo::EvalCommand(options.Lines, tallimo::ReadFd(0), std::cout, std::cerr);
        case Mode::Print:
        case Mode::Csv:
            return tallimo::PrintTape(placement, options.Run, std::cout, std::cerr);
        case Mode::Pdf:
            return WritePdf(argc, argv, placement, options.PdfPath);
        case Mode::Window:
            break;
    }
    // Fontconfig starts up while the application connects to the window system.
    tallimo::PrepareFixedFace();
    QApplication app(argc, argv);
    // The window system has taken its own options; anything left is not the calculator's.
    const QStringList left = QCoreApplication::arguments().mid(1);
    for (const std::string& arg : options.Rest) {
        if (!left.contains(QString::fromStdString(arg))) continue;
        std::cerr << "tallimo: unknown argument " << arg << " (see tallimo --help)\n";
        return tallimo::kInOutFailed;
    }
    tallimo::TallimoWindow window(QString::fromStdString(placement.DataDir),
                                  QString::fromStdString(placement.WavDir));
    window.show();
    return app.exec();
}
