// What a screen reader finds in the window: every button's name and description, and names of
// the equation, answer and total labels that follow what they show.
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

// Name-change events seen by the accessibility layer, by the name of the object they are about.
// They reach the desktop's screen-reader bridges; this recorder is one, loaded as a plugin, so
// it hears them as a screen reader's bridge would, whether or not a reader is running.
std::vector<QString> g_renamed;

class RecordingBridge : public QAccessibleBridge {
  public:
    void setRootObject(QAccessibleInterface*) override {}
    void notifyAccessibilityUpdate(QAccessibleEvent* event) override {
        if (event->type() == QAccessible::NameChanged && event->object())
            g_renamed.push_back(event->object()->objectName());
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
        }
        // The focus holder, where a screen reader lands after every click, says what it is for.
        QCOMPARE(nodes.value("VScroll")->text(QAccessible::Name), QString("Keyboard entry"));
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

        // Clr empties the tape: the total shows nothing, and neither does its name.
        s_->Press(Qt::Key_Escape);
        QCOMPARE(Name("EqaWin0"), QString("Row 1, editing: empty line"));
        QCOMPARE(Name("EqaWin1"), QString("Row 2: empty"));
        QCOMPARE(Name("TotalWin"), QString("Total: empty"));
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

    // Names built from what the labels show at any moment an operation lets the window draw,
    // including the edges: a full line, a hidden character that the editor no longer holds,
    // negative and large amounts, and slots past the end of the tape.
    void namesOfWhatTheLabelsShow() {
        struct {
            int TopRow;
            int Slot;
            const char* Eqa;
            const char* Ans;
            const char* Line;  // the editor's line
            const char* Want;
        } cases[] = {
            {0, 2, " 7-12", "-5   ", "", "Row 3: 7-12 equals -5.00"},
            {10, 0, " 999999999999", "999999999999   ", "",
             "Row 11: 999999999999 equals 999999999999.00"},
            {0, 0, " 0", "0   ", "", "Row 1: 0 equals 0.00"},
            {0, 1, " ==", "0   ", "0", "Row 2, editing: empty line. Answer 0.00"},
            {0, 0, " 1234567890123456789=", "                ", "1234567890123456789",
             "Row 1, editing: 1234567890123456789, cursor at the end"},
            {0, 0, " 1234567890123456789#", "                ", "12345678901234567890",
             "Row 1, editing: 12345678901234567890, cursor on character 20, zero"},
            {0, 0, " (2 #", "", "(2 )",
             "Row 1, editing: (2 ), cursor on character 4, close parenthesis"},
            {0, 0, " 1#", "", "9", "Row 1, editing: 1#, cursor on character 2, hidden character"},
            {95, 4, "", "                ", "", "Row 100: empty"},
            {95, 5, "", "                ", "", "Past the end of the tape: empty"},
        };
        tallimo::Calc& c = s_->W->Calculator();
        for (const auto& k : cases) {
            c.TopRow = k.TopRow;
            c.EqaWin[k.Slot] = k.Eqa;
            c.AnsWin[k.Slot] = k.Ans;
            c.CurEqa = k.Line;
            c.Io.PumpEvents();
            QCOMPARE(Name(Slot("EqaWin", k.Slot)), QString(k.Want));
        }
    }

    // The word label decides how the amount beside it is read: in subtotal mode it is the
    // subtotal; "TOTAL" says the subtotal went out of range and the total is back.
    void theTotalIsReadWithItsWord() {
        struct {
            const char* Word;
            const char* Amount;
            const char* WantTotal;
            const char* WantWord;
        } cases[] = {
            {"Total         ", "24   ", "Total 24.00", "Total"},
            {"Subtotal      ", "6.50", "Subtotal 6.50", "Subtotal"},
            {"Subtotal      ", "0   ", "Subtotal 0.00", "Subtotal"},
            {"TOTAL         ", "-1234.56", "Total -1234.56", "Total, subtotal out of range"},
            {"Total         ", "                ", "Total: empty", "Total"},
            {"Total         ", "", "Total: empty", "Total"},
        };
        tallimo::Calc& c = s_->W->Calculator();
        for (const auto& k : cases) {
            c.TotalWin0 = k.Word;
            c.TotalWin = k.Amount;
            c.Io.PumpEvents();
            QCOMPARE(Name("TotalWin"), QString(k.WantTotal));
            QCOMPARE(Name("TotalWin0"), QString(k.WantWord));
        }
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
        const std::vector<QString> want = {"AnsWin0", "EqaWin0", "EqaWin1", "TotalWin"};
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
