// The window and the PDF layout of the saved tape: the module the program loads for them.
#include "app/window_module.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "app/module_file.h"
#include "listing/listing_pdf.h"
#include "platform/fixed_face.h"
#include "ui/window.h"

// The build tag, in a section of its own, where the program reads it from the file before it
// maps the module.
[[gnu::used, gnu::section(TALLIMO_BUILD_TAG_SECTION)]] const char kBuildTag[] = TALLIMO_BUILD_TAG;

namespace {

// Where the window's settings live: beside the data file of a portable copy, which carries
// everything of its own; otherwise in $XDG_CONFIG_HOME/tallimo (by default ~/.config/tallimo),
// an empty or relative XDG_CONFIG_HOME being ignored, as the desktop's rules say.
QString SettingsFolder(const tallimo::Placement& placement) {
    if (placement.Kind == tallimo::PlacementKind::Portable) {
        return QString::fromStdString(placement.DataDir);
    }
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (QDir::isAbsolutePath(config)) return config + "/tallimo";
    return QDir::homePath() + "/.config/tallimo";
}

// --pdf: the listing laid out by Qt's PDF engine, on the offscreen platform unless one is set.
int WritePdf(int argc, char** argv, const tallimo::Options& options,
             const tallimo::Placement& placement) {
    const tallimo::SavedTape saved = tallimo::ReadSavedTape(placement, std::cerr);
    if (saved.Status == tallimo::kFailed) return tallimo::kFailed;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::optional<std::string> pdf = tallimo::ListingPdf(
        saved.Tape, "Tallimo tape", options.Sheet.value_or(tallimo::LocalePaper()));
    if (!pdf) {
        std::cerr << "tallimo: cannot lay out the tape as PDF pages\n";
        return tallimo::kFailed;
    }
    const int written = tallimo::WriteOutputFile(options.PdfPath, *pdf, std::cerr);
    return written != tallimo::kDone ? written : saved.Status;
}

// The display the window was to open on is named but cannot be reached: Qt ends the process
// from its start-up, so the end is ours, with a message that says what to do, and no abort.
QtMessageHandler g_qt_messages = nullptr;
QString g_unreachable;  // what Qt said of the display it could not connect to

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String("could not connect to display"))) g_unreachable = text;
    if (type != QtFatalMsg) {
        if (g_qt_messages) g_qt_messages(type, context, text);
        return;
    }
    if (!g_unreachable.isEmpty() || text.contains(QLatin1String("no Qt platform plugin"))) {
        const QByteArray display = qgetenv("DISPLAY");
        std::cerr << "tallimo: cannot open the window: the display "
                  << (display.isEmpty() ? std::string("named") : display.toStdString())
                  << " cannot be reached; the command-line modes work without one, see "
                     "tallimo --help\n";
        std::_Exit(tallimo::kFailed);
    }
    if (g_qt_messages) g_qt_messages(type, context, text);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int TallimoWindowMain(
    int argc, char** argv, const tallimo::Options* options, const tallimo::Placement* placement) {
    if (options->Run == tallimo::Mode::Pdf) return WritePdf(argc, argv, *options, *placement);
    // Fontconfig starts up while the application connects to the window system.
    tallimo::PrepareFixedFace();
    g_qt_messages = qInstallMessageHandler(OnQtMessage);
    QApplication app(argc, argv);
    tallimo::TallimoWindow window(QString::fromStdString(placement->DataDir),
                                  QString::fromStdString(placement->WavDir),
                                  SettingsFolder(*placement));
    if (options->Sheet) window.SetPaper(*options->Sheet);
    window.show();
    return app.exec();
}
