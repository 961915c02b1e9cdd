// The program: the window, or with --eval the command-line evaluation of lines.
#include <QApplication>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/eval_lines.h"
#include "ui/window.h"

namespace {

void Usage(std::ostream& out) {
    out << "Usage: tallimo                 open the calculator window\n"
           "       tallimo --eval [LINE...] evaluate each LINE (or each line of standard input)\n"
           "                                as if typed and committed; prints one answer or\n"
           "                                \"error\" per line\n"
           "       tallimo --help           show this text\n";
}

}  // namespace

int main(int argc, char** argv) {
    // Both command-line modes run without a display, so they come before any QApplication.
    if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
        Usage(std::cout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--eval") == 0) {
        std::vector<std::string> lines(argv + 2, argv + argc);
        return tallimo::EvalCommand(lines, tallimo::ReadFd(0), std::cout, std::cerr);
    }
    QApplication app(argc, argv);
    tallimo::TallimoWindow window;
    window.show();
    return app.exec();
}
