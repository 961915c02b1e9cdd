// F1 in the real window: the key reference is the README's table of inputs, word for word, and
// its About box names the version, the licence, the data file and the voice folder.
#include "ui/help.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "tests/support/fake_ports.h"
#include "ui/desktop_entry.h"
#include "ui/window.h"

namespace {

// The README's table of inputs, between its two markers.
QString ReadmeTable() {
    QFile f(TALLIMO_SOURCE_DIR "/README.md");
    if (!f.open(QIODevice::ReadOnly)) return "<no README>";
    const QString readme = QString::fromUtf8(f.readAll());
    const qsizetype start = readme.indexOf('\n', readme.indexOf("<!-- keys")) + 1;
    const qsizetype end = readme.indexOf("<!-- /keys -->");
    return readme.mid(start, end - start);
}

QWidget* Shown(const char* name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == name && top->isVisible()) return top;
    }
    return nullptr;
}

}  // namespace

class HelpTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    tallimo::FakePorts io_;
    std::unique_ptr<tallimo::TallimoWindow> w_;

  private slots:
    void init() {
        w_ = std::make_unique<tallimo::TallimoWindow>(io_, dir_.path());
        w_->show();
        QApplication::setActiveWindow(w_.get());
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
    }
    void cleanup() { w_.reset(); }

    void theKeyReferenceIsTheReadmesTable() {
        const QString table = ReadmeTable();
        QVERIFY(table.startsWith("| Input | What it does |"));
        QCOMPARE(tallimo::KeyTable(), table);
        QTest::keyClicks(w_.get(), "12+3");
        const tallimo::State before = w_->Calculator();
        QTest::keyClick(w_.get(), Qt::Key_F1);
        QWidget* keys = Shown("KeyReference");
        QVERIFY(keys);
        QCOMPARE(keys->windowTitle(), QString("Tallimo keys"));
        QVERIFY(!QApplication::activeModalWidget());  // it stays open beside the calculator
        auto* text = keys->findChild<QPlainTextEdit*>("KeyTable");
        QVERIFY(text);
        const QString shown = text->toPlainText();
        for (const char* words :
             {"Ctrl+Z / Ctrl+Shift+Z, Ctrl+Y: undo / redo", "equation = answer",
              "Ctrl+P: print the tape", "%: append /100", "F1: this table of keys",
              "Orca+Backspace", "The tax rate in use: 5 %"}) {
            QVERIFY2(shown.contains(words), words);
        }
        QVERIFY(!shown.contains("| "));  // lines to read, not Markdown text
        QVERIFY(!shown.contains("`"));
        // A screen reader reads it as a document with a caret: read-only text that has the
        // focus, its whole text reachable through the text interface.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(text));
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(text);
        QVERIFY(node);
        QCOMPARE(node->role(), QAccessible::EditableText);
        QVERIFY(node->state().readOnly);
        QVERIFY(node->state().focusable);
        QAccessibleTextInterface* lines = node->textInterface();
        QVERIFY(lines);
        QCOMPARE(lines->text(0, lines->characterCount()), shown);
        int start = 0, end = 0;
        QCOMPARE(lines->textAtOffset(0, QAccessible::LineBoundary, &start, &end),
                 QString("Keys of the calculator"));
        QVERIFY(w_->Calculator() == before);
        // Pressed again, the same window comes to the front.
        QTest::keyClick(w_.get(), Qt::Key_F1);
        int open = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            open += top->objectName() == "KeyReference" && top->isVisible();
        QCOMPARE(open, 1);
    }

    void aboutFromTheKeyReference() {
        QTest::keyClick(w_.get(), Qt::Key_F1);
        QWidget* keys = Shown("KeyReference");
        QVERIFY(keys);
        QTest::mouseClick(keys->findChild<QPushButton*>("About"), Qt::LeftButton);
        QWidget* about = Shown("AboutTallimo");
        QVERIFY(about);
        const QString text = about->findChild<QLabel*>("AboutText")->text();
        const QString data = QString::fromStdString(w_->Calculator().DataPath);
        const QString voice = QString::fromStdString(w_->Calculator().WavDir);
        QCOMPARE(data, QDir(dir_.path()).filePath("tallimo10.txt"));
        for (const QString& words :
             {QString("Tallimo " TALLIMO_VERSION), QString("MIT"), QString("NO WARRANTY"),
              "Data file: " + data, "Voice folder: " + voice}) {
            QVERIFY2(text.contains(words), qPrintable(words + " in " + text));
        }
        // Both go with the calculator when it closes.
        QVERIFY(w_->close());
        QVERIFY(!Shown("KeyReference"));
        QVERIFY(!Shown("AboutTallimo"));
    }

    // The desktop learns which entry the window belongs to: the one the package installs.
    void theWindowNamesItsDesktopEntry() {
        QCOMPARE(QGuiApplication::desktopFileName(), QString(tallimo::kDesktopFileName));
        QFile entry(
            QString(TALLIMO_SOURCE_DIR "/packaging/%1.desktop").arg(tallimo::kDesktopFileName));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(entry.readAll());
        // Qt names the X11 window class after the program's file name.
        QVERIFY(text.contains("\nStartupWMClass=tallimo\n"));
        QVERIFY(text.contains("\nExec=tallimo\n"));
    }

    void nothingDuringAReadBack() {
        w_->Calculator().Reading = tallimo::kOn;
        QTest::keyClick(w_.get(), Qt::Key_F1);
        w_->Calculator().Reading = tallimo::kOff;
        QVERIFY(!Shown("KeyReference"));
    }
};

QTEST_MAIN(HelpTest)
#include "help_test.moc"
