// A calculator window on fake ports in a fresh program folder, shown and active, with helpers
// that send real key and mouse events to it.
#pragma once

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "tests/support/fake_ports.h"
#include "ui/window.h"

namespace tallimo {

struct ShownWindow {
    QTemporaryDir Dir;
    FakePorts Io;
    std::unique_ptr<TallimoWindow> W;

    ShownWindow() {
        W = std::make_unique<TallimoWindow>(Io, Dir.path());
        W->show();
        QApplication::setActiveWindow(W.get());
    }
    bool Active() const { return QTest::qWaitForWindowActive(W.get()); }
    template <class T = QWidget>
    T* Child(const QString& name) const {
        T* child = W->findChild<T*>(name);
        if (!child) qWarning("no child %s", qPrintable(name));
        return child;
    }
    // Keys go where the keyboard focus is, as they would on a desktop.
    QWidget* KeyTarget() const {
        QWidget* f = QApplication::focusWidget();
        return f ? f : W.get();
    }
    void Type(const QString& text) const { QTest::keyClicks(KeyTarget(), text); }
    void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) const {
        QTest::keyClick(KeyTarget(), key, mods);
    }
};

}  // namespace tallimo
