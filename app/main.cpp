// The program: the window, or with --eval the command-line evaluation of lines.
#include <QApplication>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/placement.h"
#include "eval/cli.h"
#include "ui/window.h"

namespace {

void Usage(std::ostream& out) {
    out << "Usage: tallimo                 open the calculator window\n"
           "       tallimo --eval [LINE...] evaluate each LINE (or each line of standard input)\n"
           "                                as if typed and committed; prints one answer or\n"
           "                                \"error\" per line\n"
           "       tallimo --version        show the version\n"
           "       tallimo --help           show this text\n";
}

}  // namespace

int main(int argc, char** argv) {
    // The command-line modes run without a display, so they come before any QApplication.
    if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
        Usage(std::cout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "tallimo " TALLIMO_VERSION "\n";
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--eval") == 0) {
        std::vector<std::string> lines(argv + 2, argv + argc);
        return tallimo::EvalCommand(lines, std::cin, std::cout);
    }
    QApplication app(argc, argv);
    const tallimo::Placement placement = tallimo::ResolvePlacement(tallimo::ProcessPlacementInputs(
        QCoreApplication::applicationDirPath().toStdString(), std::nullopt));
    tallimo::TallimoWindow window(QString::fromStdString(placement.DataDir),
                                  QString::fromStdString(placement.WavDir));
    window.show();
    return app.exec();
}
