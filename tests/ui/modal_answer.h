// Answers the next modal dialog the window opens, as a person would: with a key pressed on
// it or a click on one of its buttons, so that a test never hangs on a question.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <utility>

namespace tallimo {

using DialogAction = std::function<void(QWidget* dialog)>;

inline DialogAction PressKey(Qt::Key key) {
    return [key](QWidget* dialog) { QTest::keyClick(dialog, key); };
}

// Types text over what the dialog's line (object name "Line") holds, then presses key on it.
inline DialogAction TypeIntoLine(const QString& text, Qt::Key key = Qt::Key_Return) {
    return [text, key](QWidget* dialog) {
        auto* line = dialog->findChild<QLineEdit*>("Line");
        QVERIFY(line);
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, text);
        QTest::keyClick(line, key);
    };
}

// Clicks the dialog's button of that object name.
inline DialogAction ClickButton(const char* name) {
    return [name](QWidget* dialog) {
        if (auto* b = dialog->findChild<QAbstractButton*>(name)) {
            QTest::mouseClick(b, Qt::LeftButton);
        } else {
            qWarning("the dialog has no button %s", name);
        }
    };
}

// Watches from its making for the next modal dialog, and answers it with the action.
class ModalAnswer {
  public:
    explicit ModalAnswer(DialogAction act, DialogAction look = nullptr)
        : act_(std::move(act)), look_(std::move(look)) {
        poll_.setInterval(5);
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog || !dialog->isVisible()) return;
            poll_.stop();
            ++Answered;
            Name = dialog->objectName();
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) Text = box->text();
            if (look_) look_(dialog);
            act_(dialog);
        });
        poll_.start();
    }
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

    int Answered = 0;  // 0 or 1
    QString Name;      // the dialog's object name
    QString Text;      // a message box's question

  private:
    DialogAction act_;
    DialogAction look_;
    QTimer poll_;
};

}  // namespace tallimo
