// PLACEHOLDER: to be written by its owner.
#include <QApplication>
#include "ui/window.h"
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tallimo::TallimoWindow w;
    w.show();
    return app.exec();
}
