// What a screen reader finds in the window: a frame named Tallimo, every button's name,
// description and tooltip, names of the equation, answer and total labels that follow what
// they show, and a notification shown with the words of each input that has something to say.
#include <QAccessible>
#include <QAccessibleBridge>
#include <QAccessibleBridgePlugin>
#include <QLabel>
#include <QScrollBar>
#include <QtPlugin>
#include <QtTest>
#include <algorithm>
#include <vector>

#include "tests/ui/shown_window.h"

using tallimo::ShownWindow;

namespace {

// The window's accessible children by object name, found by walking the tree from the window.
QHash<QString, QAccessibleInterface*> Tree(QWidget* window) {
    QHash<QString, QAccessibleInterface*> nodes;
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
    if (!root) return nodes;
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        if (child && child->object()) nodes.insert(child->object()->objectName(), child);
    }
    return nodes;
}

QString Slot(const char* kind, int s) { return QString("%1%2").arg(kind).arg(s); }

// Events seen by the accessibility layer: the names of the objects renamed, and the names a
// notification carried when it was shown. They reach the desktop's screen-reader bridges; this
// recorder is one, loaded as a plugin, so it hears them as a screen reader's bridge would,
// whether or not a reader is running.
std::vector<QString> g_renamed;
QStringList g_announced;
QStringList g_line_changes;  // the focus holder's text changes: "-2 +" is "+" removed at 2

class RecordingBridge : public QAccessibleBridge {
  public:
    void setRootObject(QAccessibleInterface*) override {}
    void notifyAccessibilityUpdate(QAccessibleEvent* event) override {
        QAccessibleInterface* node = event->accessibleInterface();
        if (!node || !event->object()) return;
        // The notification's own text is no caption of the calculator.
        if (event->type() == QAccessible::NameChanged &&
            node->role() != QAccessible::Notification &&
            event->object()->objectName() != QLatin1String("AnnouncerText"))
            g_renamed.push_back(event->object()->objectName());
        if (event->object()->objectName() == QLatin1String("VScroll")) {
            if (event->type() == QAccessible::TextInserted) {
                const auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
                g_line_changes << QString("+%1 %2").arg(e->changePosition()).arg(e->textInserted());
            } else if (event->type() == QAccessible::TextRemoved) {
                const auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
                g_line_changes << QString("-%1 %2").arg(e->changePosition()).arg(e->textRemoved());
            } else if (event->type() == QAccessible::TextUpdated) {
                const auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
                g_line_changes << QString("%1 %2>%3")
                                      .arg(e->changePosition())
                                      .arg(e->textRemoved(), e->textInserted());
            }
        }
        // A notification's words are its label's, which a reader speaks and shows in braille.
        if (event->type() == QAccessible::ObjectShow && node->role() == QAccessible::Notification)
            g_announced << (node->childCount() > 0 ? node->child(0)->text(QAccessible::Name)
                                                   : QString("(no label)"));
    }
};

}  // namespace

class RecordingBridgePlugin : public QAccessibleBridgePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QAccessibleBridgeFactoryInterface" FILE
                          "recording_bridge.json")
  public:
    // Qt keeps the bridges it loads to the end and never deletes them, so the one recorder
    // lives as long as the program does.
    QAccessibleBridge* create(const QString&) override {
        static RecordingBridge bridge;
        return &bridge;
    }
};
Q_IMPORT_PLUGIN(RecordingBridgePlugin)

class AccessibilityTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<ShownWindow> s_;

    QString Name(const QString& object) const {
        QAccessibleInterface* node = Tree(s_->W.get()).value(object);
        if (!node) qWarning("no accessible node %s", qPrintable(object));
        return node ? node->text(QAccessible::Name) : QString();
    }
    // The names of the fourteen slot labels and the two total labels, in window order.
    QStringList LabelNames() const {
        const auto nodes = Tree(s_->W.get());
        QStringList names;
        for (int s = 0; s < 7; ++s) {
            names << nodes.value(Slot("EqaWin", s))->text(QAccessible::Name)
                  << nodes.value(Slot("AnsWin", s))->text(QAccessible::Name);
        }
        return names << nodes.value("TotalWin")->text(QAccessible::Name)
                     << nodes.value("TotalWin0")->text(QAccessible::Name);
    }

  private slots:
    void init() {
        s_ = std::make_unique<ShownWindow>();
        QVERIFY(s_->Active());
    }
    void cleanup() { s_.reset(); }

    void everyButtonSaysWhatItDoes() {
        struct {
            const char* Object;
            const char* Name;
            const char* InDescription;  // a phrase the description must hold
        } cases[] = {
            {"BtnAc", "Clear", "Empties the tape"},
            {"BtnNum55", "Seven", "digit 7"},
            {"BtnNum56", "Eight", "digit 8"},
            {"BtnNum57", "Nine", "digit 9"},
            {"BtnIns", "Insert row", "opens an empty row"},
            {"BtnDel", "Delete", "removes the row"},
            {"BtnHome", "Go to the end or the start", "end of the tape"},
            {"BtnRec", "Save", "saves the tape"},
            {"BtnNum52", "Four", "digit 4"},
            {"BtnNum53", "Five", "digit 5"},
            {"BtnNum54", "Six", "digit 6"},
            {"BtnLeft", "Cursor left", "to the left"},
            {"BtnRight", "Cursor right", "to the right"},
            {"BtnUp", "Up", "up one row"},
            {"BtnCk", "Speak the tape", "aloud"},
            {"BtnNum49", "One", "digit 1"},
            {"BtnNum50", "Two", "digit 2"},
            {"BtnNum51", "Three", "digit 3"},
            {"BtnOp42", "Times", "operator times"},
            {"BtnOp47", "Divided by", "operator divided by"},
            {"BtnDown", "Down", "down one row"},
            {"BtnTax", "Add tax", "tax on the total"},
            {"BtnNum48", "Zero", "digit 0"},
            {"BtnNum46", "Point", "decimal point"},
            {"BtnOp43", "Plus", "operator plus"},
            {"BtnOp45", "Minus", "minus sign"},
        };
        const auto nodes = Tree(s_->W.get());
        QStringList buttons;
        for (QAccessibleInterface* node : nodes) {
            if (node->role() == QAccessible::Button) buttons << node->object()->objectName();
        }
        QCOMPARE(buttons.size(), int(std::size(cases)));
        for (const auto& k : cases) {
            QAccessibleInterface* node = nodes.value(k.Object);
            QVERIFY2(node, k.Object);
            QCOMPARE(node->role(), QAccessible::Button);
            QCOMPARE(node->text(QAccessible::Name), QString(k.Name));
            const QString description = node->text(QAccessible::Description);
            QVERIFY2(description.contains(k.InDescription), qPrintable(description));
            QCOMPARE(s_->Child(k.Object)->toolTip(), description);
        }
        // The focus holder, where a screen reader lands after every click, says what it is for.
        QCOMPARE(nodes.value("VScroll")->text(QAccessible::Name), QString("Keyboard entry, row 1"));
    }

    void labelsReadTheRowsAfterTypingAndEnter() {
        s_->Type("12+3");
        s_->Press(Qt::Key_Return);
        s_->Type("5*2");
        QStringList want = {
            "Row 1: 12+3 equals 15.00",
            "Row 1 answer: 15.00",
            "Row 2, editing: 5*2, cursor at the end",
            "Row 2 answer: empty",
        };
        for (int row = 3; row <= 7; ++row)
            want << QString("Row %1: empty").arg(row) << QString("Row %1 answer: empty").arg(row);
        want << "Total 15.00"
             << "Total";
        QCOMPARE(LabelNames(), want);
        const auto nodes = Tree(s_->W.get());
        for (const char* label : {"EqaWin0", "AnsWin6", "TotalWin", "TotalWin0"}) {
            QCOMPARE(nodes.value(label)->role(), QAccessible::StaticText);
            QVERIFY(!nodes.value(label)->text(QAccessible::Description).isEmpty());
        }

        // The cursor mark hides a character; its name gives it back.
        s_->Press(Qt::Key_Left);
        QCOMPARE(Name("EqaWin1"), QString("Row 2, editing: 5*2, cursor on character 3, two"));
        s_->Press(Qt::Key_Left);
        QCOMPARE(Name("EqaWin1"), QString("Row 2, editing: 5*2, cursor on character 2, times"));

        // Back on a stored row, the edited line and its stored answer.
        s_->Press(Qt::Key_Return);
        s_->Press(Qt::Key_Up);
        QCOMPARE(Name("EqaWin1"), QString("Row 2, editing: 5*2, cursor at the end. Answer 10.00"));
        QCOMPARE(Name("EqaWin0"), QString("Row 1: 12+3 equals 15.00"));
        QCOMPARE(Name("TotalWin"), QString("Total 25.00"));

        // Clr empties the tape.
        s_->Press(Qt::Key_Escape);
        QCOMPARE(Name("EqaWin0"), QString("Row 1, editing: empty line"));
        QCOMPARE(Name("EqaWin1"), QString("Row 2: empty"));
        QCOMPARE(Name("TotalWin"), QString("Total 0.00"));
    }

    // Slot s shows row TopRow + s: the names count rows as people do, from 1.
    void rowNumbersFollowTheWindowDownTheTape() {
        for (int i = 1; i <= 9; ++i) {
            s_->Type(QString::number(i));
            s_->Press(Qt::Key_Return);
        }
        QCOMPARE(s_->W->Calculator().TopRow, 3);
        QCOMPARE(Name("EqaWin0"), QString("Row 4: 4 equals 4.00"));
        QCOMPARE(Name("AnsWin5"), QString("Row 9 answer: 9.00"));
        QCOMPARE(Name("EqaWin6"), QString("Row 10, editing: empty line"));
        QCOMPARE(Name("TotalWin"), QString("Total 45.00"));
    }

    // The window is a frame named by its title, as a screen reader lists windows.
    void theWindowIsAFrameNamedTallimo() {
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(s_->W.get());
        QVERIFY(window);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QString("Tallimo"));
    }

    // Each input with something to say shows the notification once, with its words, also when
    // they are the same words as last time; typing and unbound keys show nothing.
    void eachInputIsAnnouncedOnce() {
        struct {
            const char* Keys;  // typed; "\r" Enter, "\b" Backspace, "^" Up, "\x1b" Escape
            QStringList Want;
        } cases[] = {
            {"12+3", {}},
            {"\r", {"15.00, total 15.00"}},
            {"^", {"Row 1: 12+3 equals 15.00"}},
            {"t", {"Subtotal 15.00, row 1"}},
            {"t", {"Total 15.00"}},
            {"c", {"Copied 15"}},
            {"c", {"Copied 15"}},
            {"q", {}},
            {"\x1b", {"Tape empty"}},
            {"*", {"No operator here"}},
            {"1+\r", {"Not entered: the equation is incomplete"}},
            {"\b\r", {"1.00, total 1.00"}},
        };
        for (const auto& k : cases) {
            g_announced.clear();
            for (const char* ch = k.Keys; *ch; ++ch) {
                if (*ch == '\r') {
                    s_->Press(Qt::Key_Return);
                } else if (*ch == '\b') {
                    s_->Press(Qt::Key_Backspace);
                } else if (*ch == '^') {
                    s_->Press(Qt::Key_Up);
                } else if (*ch == '\x1b') {
                    s_->Press(Qt::Key_Escape);
                } else {
                    s_->Type(QString(QChar(*ch)));
                }
            }
            QCOMPARE(g_announced, k.Want);
        }
        // A button's click is announced like its key.
        g_announced.clear();
        QTest::mouseClick(s_->Child<QPushButton>("BtnNum55"), Qt::LeftButton);
        QTest::mouseClick(s_->Child<QPushButton>("BtnDown"), Qt::LeftButton);
        QCOMPARE(g_announced, QStringList{"7.00, total 8.00"});
        // The words are also the text inside the notification, for braille and the history.
        auto* text = s_->Child<QLabel>("AnnouncerText");
        QCOMPARE(text->text(), QString("7.00, total 8.00"));
    }

    // The focus holder presents itself as the line editor: editable text whose text is the
    // edited line and whose caret is its cursor, named with its row, so that "where am I" and
    // a reader's review of the text read the line.
    void theFocusHolderIsTheLineEditor() {
        QAccessibleInterface* holder = QAccessible::queryAccessibleInterface(s_->Child("VScroll"));
        QVERIFY(holder);
        QCOMPARE(holder->role(), QAccessible::EditableText);
        QVERIFY(holder->state().editable);
        QVERIFY(holder->state().focused);
        QAccessibleTextInterface* text = holder->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), 0);
        s_->Type("12+3");
        s_->Press(Qt::Key_Left);
        QCOMPARE(text->text(0, text->characterCount()), QString("12+3"));
        QCOMPARE(text->cursorPosition(), 3);
        QCOMPARE(holder->text(QAccessible::Value), QString("12+3"));
        // The caret stands on the character it is on in the equation label.
        const QRect on = text->characterRect(3);
        const QRect label(s_->Child("EqaWin0")->mapToGlobal(QPoint(0, 0)),
                          s_->Child("EqaWin0")->size());
        QVERIFY2(label.contains(on), "the caret's character lies in the row's label");
        // The line is one run, so that a reader reads it to its last character.
        int from = -1, to = -1;
        text->attributes(1, &from, &to);
        QCOMPARE(from, 0);
        QCOMPARE(to, 4);
        // A change tells only what changed: Backspace's one character, a typed one.
        s_->Press(Qt::Key_Right);
        g_line_changes.clear();
        s_->Press(Qt::Key_Backspace);
        s_->Type("4");
        QCOMPARE(g_line_changes, QStringList({"-3 3", "+3 4"}));
        s_->Press(Qt::Key_Return);
        QCOMPARE(holder->text(QAccessible::Name), QString("Keyboard entry, row 2"));
        QCOMPARE(text->characterCount(), 0);
    }

    // A screen reader is told when a label's name changes, and only then.
    void aChangedCaptionTellsTheScreenReader() {
        s_->Type("1");
        g_renamed.clear();
        s_->Type("2");
        QCOMPARE(g_renamed, std::vector<QString>{"EqaWin0"});
        g_renamed.clear();
        s_->Press(Qt::Key_Return);
        std::sort(g_renamed.begin(), g_renamed.end());
        // The focus holder's name follows the row it edits.
        const std::vector<QString> want = {"AnsWin0", "EqaWin0", "EqaWin1", "TotalWin", "VScroll"};
        QCOMPARE(g_renamed, want);
        // An unbound key changes no caption, so nothing is announced.
        g_renamed.clear();
        s_->Type("q");
        QVERIFY(g_renamed.empty());
    }

    // With a screen reader active the keys still reach only the calculator: Tab moves nothing
    // and Space after a click types a blank instead of pressing the button again.
    void keyboardUnchangedWithAScreenReader() {
        QTest::mouseClick(s_->Child<QPushButton>("BtnNum55"), Qt::LeftButton);
        QWidget* focus = QApplication::focusWidget();
        QCOMPARE(focus, s_->Child("VScroll"));
        s_->Press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), focus);
        s_->Press(Qt::Key_Space);
        QCOMPARE(s_->W->Calculator().CurEqa, std::string("7 "));
        QCOMPARE(Name("EqaWin0"), QString("Row 1, editing: 7 , cursor at the end"));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
