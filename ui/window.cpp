// The window TALLIMO: places and draws its controls, sees every key first, and turns key,
// click and mouse-release events into dispatch calls, showing the changed captions, and the
// names a screen reader says for them, after each.
#include "ui/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

#include "platform/desktop_ports.h"
#include "ui/icon.h"
#include "voice/speak.h"

namespace tallimo {

namespace {

const QColor kLightCyan(192, 255, 255);
const QColor kLightYellow(255, 255, 224);

// A bordered caption label that keeps trailing blanks: the answers are right-aligned with
// blanks standing for the decimals of whole amounts, so those blanks must take up room.
class CaptionLabel : public QLabel {
  public:
    using QLabel::QLabel;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        drawFrame(&p);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(
            contentsRect(),
            static_cast<int>(alignment()) | Qt::TextIncludeTrailingSpaces | Qt::TextSingleLine,
            text());
    }
};

// A dotted vertical guide line drawn over the answers; the mouse goes through it to the labels.
// The dots are whole device pixels, as many as the scale makes of one pixel: a dotted pen one
// pixel wide is not drawn at all under a desktop scale of 1.25.
class GuideLine : public QWidget {
  public:
    explicit GuideLine(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const qreal ratio = devicePixelRatioF();
        const int dot = std::max(1, qRound(ratio));
        p.scale(1 / ratio, 1 / ratio);
        const QColor color = palette().color(QPalette::Active, QPalette::Highlight);
        const int device_height = qRound(height() * ratio);
        for (int y = 0; y < device_height; y += 2 * dot) p.fillRect(0, y, dot, dot, color);
    }
};

// Full hinting rounds the glyph advances to whole pixels: at 96 dpi a 9.75-point cell is
// then 8 pixels wide, so the guide lines fall between the digit cells of the answers.
QFont CellFont(const char* family, qreal points, bool bold) {
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// Virtual-key code of a Qt key, or 0 for a key the calculator does not know by code.
int VirtualKey(int qt_key) {
    switch (qt_key) {
        case Qt::Key_PageUp:
            return vk::PageUp;
        case Qt::Key_PageDown:
            return vk::PageDown;
        case Qt::Key_End:
            return vk::End;
        case Qt::Key_Home:
            return vk::Home;
        case Qt::Key_Left:
            return vk::Left;
        case Qt::Key_Up:
            return vk::Up;
        case Qt::Key_Right:
            return vk::Right;
        case Qt::Key_Down:
            return vk::Down;
        case Qt::Key_Insert:
            return vk::Insert;
        case Qt::Key_Delete:
            return vk::Delete;
        default:
            return 0;
    }
}

// Character code of a key event, or -1 when the key produces no character.
int CharacterCode(const QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return '\r';
        case Qt::Key_Backspace:
            return '\b';
        default:
            break;
    }
    // Alt combinations are the desktop's shortcuts, never typing.
    const QString text = e->text();
    if (text.isEmpty() || (e->modifiers() & Qt::AltModifier)) return -1;
    return text.at(0).unicode();
}

// Events by which the user acts on the window.
bool IsInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            return false;
    }
}

// What a screen reader says for one character of the line or of a button's caption.
const char* CharacterWord(char ch) {
    switch (ch) {
        case '0':
            return "Zero";
        case '1':
            return "One";
        case '2':
            return "Two";
        case '3':
            return "Three";
        case '4':
            return "Four";
        case '5':
            return "Five";
        case '6':
            return "Six";
        case '7':
            return "Seven";
        case '8':
            return "Eight";
        case '9':
            return "Nine";
        case '+':
            return "Plus";
        case '-':
            return "Minus";
        case '*':
            return "Times";
        case '/':
            return "Divided by";
        case '.':
            return "Point";
        case ' ':
            return "Blank";
        case '(':
            return "Open parenthesis";
        case ')':
            return "Close parenthesis";
        default:
            return "Unknown character";
    }
}

struct Spoken {
    QString Name;
    QString Description;
};

// Every button's name says what it does, not its terse caption ("Clr", "Sd", "Dn").
Spoken ButtonWords(Button b, int index) {
    switch (b) {
        case Button::Num:
            if (index == '.') return {"Point", "Types a decimal point into the line."};
            return {CharacterWord(static_cast<char>(index)),
                    QString("Types the digit %1 into the line.").arg(QChar(index))};
        case Button::Op:
            if (index == '-') return {"Minus", "Types a minus sign into the line."};
            return {CharacterWord(static_cast<char>(index)),
                    QString("Types the operator %1 into the line; on an empty line it goes on from "
                            "the answer above.")
                        .arg(QString(CharacterWord(static_cast<char>(index))).toLower())};
        case Button::Ac:
            return {"Clear",
                    "Empties the tape. During a read-back it stops the reading, and in subtotal "
                    "mode it leaves the mode. Escape does the same."};
        case Button::Ins:
            return {"Insert row",
                    "With the cursor at the end of the line, opens an empty row below; otherwise "
                    "inserts a blank at the cursor. Insert key."};
        case Button::Del:
            return {"Delete",
                    "Deletes the character at the cursor; at the end of the line clears the line, "
                    "and on an empty line removes the row. Delete key."};
        case Button::Home:
            return {"Go to the end or the start",
                    "From the first row goes to the end of the tape, from any other row back to "
                    "the first row."};
        case Button::Rec:
            return {"Save", "Enters the row, moves down and saves the tape. Key F."};
        case Button::Left:
            return {"Cursor left", "Moves the cursor one character to the left. Left arrow key."};
        case Button::Right:
            return {"Cursor right",
                    "Moves the cursor one character to the right. Right arrow key."};
        case Button::Up:
            return {"Up", "Enters the row and moves up one row. Up arrow key."};
        case Button::Ck:
            return {"Speak the tape",
                    "Reads the rows and the total aloud; pressing it again stops the reading. "
                    "Key S."};
        case Button::Down:
            return {"Down", "Enters the row and moves down one row. Enter key."};
        case Button::Tax:
            return {"Add tax", "Adds a row with the tax on the total. Key X."};
    }
    return {};
}

// The words of the two forms an answer caption takes: "15   " (whole) is said as 15.00 like
// every other amount, "12.50" as it stands; a blank caption says nothing.
std::string SpokenAmount(const std::string& caption) {
    const size_t first = caption.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const size_t last = caption.find_last_not_of(' ');
    std::string amount = caption.substr(first, last - first + 1);
    if (amount.find('.') == std::string::npos) amount += ".00";
    return amount;
}

// The word in front of the total, as a person would read it.
std::string SpokenTotalWord(const std::string& caption) {
    const size_t last = caption.find_last_not_of(' ');
    const std::string word = last == std::string::npos ? "" : caption.substr(0, last + 1);
    if (word == "TOTAL") return "Total, subtotal out of range";
    return word;
}

// A slot's equation label: its row for people (1-based), what it shows, and its answer. The
// edited line's marks become words: "#" stands on the character under the cursor, which the
// line editor still holds, and "==" or "=" after the line means the cursor is at its end.
//   " 12+3"  answer "15   "  ->  "Row 3: 12+3 equals 15.00"
//   " 12#3"  line "12+3"     ->  "Row 1, editing: 12+3, cursor on character 3, plus"
//   " =="                    ->  "Row 1, editing: empty line"
std::string SpokenEquation(int row, const std::string& caption, const std::string& answer,
                           const State& st) {
    std::string text =
        row >= kTapeRows ? "Past the end of the tape" : "Row " + std::to_string(row + 1);
    if (caption.empty()) return text + ": empty";
    std::string line = caption.substr(caption[0] == ' ' ? 1 : 0);
    const size_t cursor = line.find('#');
    const bool at_end = !line.empty() && line.back() == '=';
    if (cursor != std::string::npos) {
        // The cursor mark hides a character; the editor's line gives it back when it is the
        // line on show, as it is whenever the captions are pushed.
        std::string under = "hidden character";
        std::string shown = st.CurEqa;
        if (shown.size() == line.size()) shown[cursor] = '#';
        if (shown == line) {
            line[cursor] = st.CurEqa[cursor];
            under = QString(CharacterWord(line[cursor])).toLower().toStdString();
        }
        text += ", editing: " + line + ", cursor on character " + std::to_string(cursor + 1) +
                ", " + under;
    } else if (at_end) {
        line.erase(line.find_last_not_of('=') + 1);
        text +=
            line.empty() ? ", editing: empty line" : ", editing: " + line + ", cursor at the end";
    } else {
        text += ": " + line;
    }
    if (!answer.empty())
        text += (cursor != std::string::npos || at_end ? ". Answer " : " equals ") + answer;
    return text;
}

}  // namespace

// A closing window plays nothing; the read-back that is running goes on silently to its end.
Sound TallimoWindow::WindowPorts::PlaySample(const std::string& path) {
    return w_.closing_ ? Sound::Skipped : devices_.PlaySample(path);
}

Sound TallimoWindow::WindowPorts::PlayFirstOfRun(const std::string& path) {
    return w_.closing_ ? Sound::Skipped : devices_.PlayFirstOfRun(path);
}

void TallimoWindow::WindowPorts::PumpEvents() {
    // Painted before the events run, not merely scheduled: the next sample starts as soon as
    // the pump returns, and what is heard must already be on the screen.
    w_.PushCaptions(true);
    devices_.PumpEvents();
}

TallimoWindow::TallimoWindow(const QString& data_dir, const QString& wav_dir, QWidget* parent)
    : TallimoWindow(std::make_unique<DesktopPorts>(), nullptr, data_dir, wav_dir, parent) {}

TallimoWindow::TallimoWindow(Ports& ports, const QString& program_dir, QWidget* parent)
    : TallimoWindow(nullptr, &ports, program_dir, program_dir + "/" + kVoiceFolderName, parent) {}

TallimoWindow::TallimoWindow(std::unique_ptr<Ports> owned, Ports* given, const QString& data_dir,
                             const QString& wav_dir, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      owned_ports_(std::move(owned)),
      ports_(*this, given ? *given : *owned_ports_),
      calc_(ports_) {
    if (const QScreen* s = screen()) dpi_ = s->logicalDotsPerInch();
    Build();
    PushCaptions();
    // The window sees every key before any of its controls.
    qApp->installEventFilter(this);
    StartUp(calc_, data_dir.toStdString(), wav_dir.toStdString());
    PushCaptions();
}

TallimoWindow::~TallimoWindow() = default;

int TallimoWindow::Px(int twips) const { return qRound(twips * dpi_ / 1440.0); }

void TallimoWindow::Build() {
    setWindowTitle("Tallimo");
    setWindowIcon(WindowIcon());
    setGeometry(Px(1065), Px(1395), Px(4935), Px(4095));
    setFixedSize(Px(4935), Px(4095));

    QPalette pal = palette();
    pal.setColor(QPalette::Window, kLightCyan);
    setPalette(pal);
    setAutoFillBackground(true);

    const QFont window_font = CellFont("Courier New", 12, false);
    setFont(window_font);
    const QFont label_font = CellFont("Courier New", 9.75, true);
    const QFont total_word_font = CellFont("Courier New", 12, true);
    const QFont small_font = CellFont("Courier New", 9, false);
    const QFont courier = CellFont("Courier", 12, false);

    const QColor window_back = palette().color(QPalette::Base);
    for (int s = 0; s < kSlots; ++s) {
        const QColor back = s % 2 == 0 ? kLightYellow : window_back;
        const int top = 120 + 240 * s;
        labels_[s] = AddLabel(qPrintable(QString("EqaWin%1").arg(s)), 120, top, 2655, 255,
                              label_font, back, Qt::AlignLeft);
        labels_[kSlots + s] = AddLabel(qPrintable(QString("AnsWin%1").arg(s)), 2760, top, 2055, 255,
                                       label_font, back, Qt::AlignRight);
    }
    labels_[2 * kSlots] =
        AddLabel("TotalWin", 2760, 1800, 2055, 255, label_font, kLightCyan, Qt::AlignRight);
    labels_[2 * kSlots + 1] =
        AddLabel("TotalWin0", 120, 1800, 2655, 255, total_word_font, kLightCyan, Qt::AlignRight);
    for (int s = 0; s < kSlots; ++s) {
        labels_[s]->setAccessibleDescription(
            "Releasing the mouse here appends this equation to the edited line.");
        labels_[kSlots + s]->setAccessibleDescription(
            "Releasing the mouse here appends this answer to the edited line.");
    }
    labels_[2 * kSlots]->setAccessibleDescription(
        "Releasing the mouse here appends the total to the edited line.");
    labels_[2 * kSlots + 1]->setAccessibleDescription(
        "Releasing the mouse here switches subtotal mode on or off. Key T.");

    struct ButtonPlace {
        const char* Name;
        const char* Caption;
        int Left, Top, Width, Height;
        const QFont* Font;
        Button Kind;
        int Index;
    };
    const ButtonPlace buttons[] = {
        {"BtnAc", "Clr", 240, 2160, 495, 375, &small_font, Button::Ac, 0},
        {"BtnNum55", "7", 960, 2160, 495, 375, &window_font, Button::Num, '7'},
        {"BtnNum56", "8", 1560, 2160, 495, 375, &window_font, Button::Num, '8'},
        {"BtnNum57", "9", 2160, 2160, 495, 375, &window_font, Button::Num, '9'},
        {"BtnIns", "Ins", 2880, 2160, 495, 390, &small_font, Button::Ins, 0},
        {"BtnDel", "Del", 3480, 2160, 495, 375, &small_font, Button::Del, 0},
        {"BtnHome", "End", 4200, 2160, 495, 375, &small_font, Button::Home, 0},
        {"BtnRec", "F", 240, 2640, 495, 375, &window_font, Button::Rec, 0},
        {"BtnNum52", "4", 960, 2640, 495, 390, &window_font, Button::Num, '4'},
        {"BtnNum53", "5", 1560, 2640, 495, 375, &window_font, Button::Num, '5'},
        {"BtnNum54", "6", 2160, 2640, 495, 375, &window_font, Button::Num, '6'},
        {"BtnLeft", "Lt", 2880, 2640, 495, 375, &window_font, Button::Left, 0},
        {"BtnRight", "Rt", 3480, 2640, 495, 375, &window_font, Button::Right, 0},
        {"BtnUp", "Up", 4200, 2640, 495, 375, &window_font, Button::Up, 0},
        {"BtnCk", "Sd", 240, 3120, 495, 405, &window_font, Button::Ck, 0},
        {"BtnNum49", "1", 960, 3120, 495, 375, &window_font, Button::Num, '1'},
        {"BtnNum50", "2", 1560, 3120, 495, 375, &window_font, Button::Num, '2'},
        {"BtnNum51", "3", 2160, 3120, 495, 375, &window_font, Button::Num, '3'},
        {"BtnOp42", "*", 2880, 3120, 495, 375, &courier, Button::Op, '*'},
        {"BtnOp47", "/", 3480, 3120, 495, 375, &courier, Button::Op, '/'},
        {"BtnDown", "Dn", 4200, 3120, 495, 855, &window_font, Button::Down, 0},
        {"BtnTax", "Tax", 240, 3600, 495, 375, &small_font, Button::Tax, 0},
        {"BtnNum48", "0", 1080, 3600, 855, 375, &window_font, Button::Num, '0'},
        {"BtnNum46", ".", 2160, 3600, 495, 375, &window_font, Button::Num, '.'},
        {"BtnOp43", "+", 2880, 3600, 495, 375, &window_font, Button::Op, '+'},
        {"BtnOp45", "-", 3480, 3600, 495, 375, &window_font, Button::Op, '-'},
    };
    for (const ButtonPlace& b : buttons) {
        QPushButton* btn = AddButton(b.Name, b.Caption, b.Left, b.Top, b.Width, b.Height, *b.Font,
                                     b.Kind, b.Index);
        if (b.Kind == Button::Ac) btn_ac_ = btn;
    }

    // Almost wholly outside the client area; it only holds the keyboard focus.
    vscroll_ = new QScrollBar(Qt::Vertical, this);
    vscroll_->setObjectName("VScroll");
    vscroll_->setGeometry(Px(4920), Px(3960), Px(120), Px(270));
    vscroll_->setFocusPolicy(Qt::StrongFocus);
    // After every click a screen reader lands here; it should say where typing goes.
    vscroll_->setAccessibleName("Keyboard entry");
    vscroll_->setAccessibleDescription(
        "Type the equation here; Enter enters the row. Every key goes to the calculator.");
    vscroll_->setFocus();

    for (int x : {3705, 4065}) {
        auto* line = new GuideLine(this);
        line->setObjectName(x == 3705 ? "Line1" : "Line2");
        line->setGeometry(Px(x), Px(120), 1, Px(2040) - Px(120) + 1);
        line->raise();
    }
}

QLabel* TallimoWindow::AddLabel(const char* name, int left, int top, int width, int height,
                                const QFont& font, const QColor& back, Qt::Alignment align) {
    auto* label = new CaptionLabel(this);
    label->setObjectName(name);
    label->setGeometry(Px(left), Px(top), Px(width), Px(height));
    label->setFont(font);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
    label->setIndent(0);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(align | Qt::AlignTop);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, back);
    label->setPalette(pal);
    label->setAutoFillBackground(true);
    label->installEventFilter(this);
    return label;
}

QPushButton* TallimoWindow::AddButton(const char* name, const char* caption, int left, int top,
                                      int width, int height, const QFont& font, Button b,
                                      int index) {
    auto* btn = new QPushButton(caption, this);
    btn->setObjectName(name);
    btn->setGeometry(Px(left), Px(top), Px(width), Px(height));
    btn->setFont(font);
    QPalette pal = btn->palette();
    pal.setColor(QPalette::Button, palette().color(QPalette::Base));
    btn->setPalette(pal);
    const Spoken words = ButtonWords(b, index);
    btn->setAccessibleName(words.Name);
    btn->setAccessibleDescription(words.Description);
    connect(btn, &QPushButton::clicked, this, [this, b, index] { OnClick(b, index); });
    return btn;
}

void TallimoWindow::OnClick(Button b, int index) {
    if (closing_) return;
    vscroll_->setFocus(Qt::OtherFocusReason);
    Click(calc_, b, index);
    PushCaptions();
}

bool TallimoWindow::OnKey(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        btn_ac_->click();
        return true;
    }
    if (const int code = VirtualKey(e->key())) KeyDown(calc_, code);
    // Key-down and character may both act; whatever the first did, the second still comes.
    if (const int ch = CharacterCode(e); ch >= 0) KeyPress(calc_, ch);
    PushCaptions();
    return true;
}

bool TallimoWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (closing_ && IsInput(type)) {
        // Inputs still queued when the window went away would otherwise be handled once the
        // read-back has unwound, before the event loop ends: typing, saving or reading again.
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == this) return true;
    }
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease ||
        type == QEvent::ShortcutOverride) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->window() != this) return false;
        // Tab is swallowed like every other key: the focus stays where the last click put it.
        if (type == QEvent::KeyPress) return OnKey(static_cast<QKeyEvent*>(event));
        return true;
    }
    if (type == QEvent::MouseButtonRelease) {
        for (int i = 0; i < kLabelCount; ++i) {
            if (labels_[i] != watched) continue;
            if (i < kSlots) {
                MouseUp(calc_, Label::EqaWin, i);
            } else if (i < 2 * kSlots) {
                MouseUp(calc_, Label::AnsWin, i - kSlots);
            } else if (i == 2 * kSlots) {
                MouseUp(calc_, Label::TotalWin);
            } else {
                MouseUp(calc_, Label::TotalWin0);
            }
            PushCaptions();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TallimoWindow::closeEvent(QCloseEvent* event) {
    // A read-back still running inside a handler stops after its current sample and plays
    // nothing more, and inputs still queued are dropped; the last window closing ends the
    // event loop once control is back in it.
    closing_ = true;
    if (calc_.Reading != kOff) calc_.StopReq = kOn;
    event->accept();
}

void TallimoWindow::PushCaptions(bool paint_now) {
    const std::string* captions[kLabelCount];
    for (int s = 0; s < kSlots; ++s) {
        captions[s] = &calc_.EqaWin[s];
        captions[kSlots + s] = &calc_.AnsWin[s];
    }
    captions[2 * kSlots] = &calc_.TotalWin;
    captions[2 * kSlots + 1] = &calc_.TotalWin0;
    for (int i = 0; i < kLabelCount; ++i) {
        if (shown_[i] == *captions[i]) continue;
        shown_[i] = *captions[i];
        labels_[i]->setText(QString::fromLatin1(shown_[i]));
        if (paint_now) labels_[i]->repaint();
    }
    PushNames();
}

void TallimoWindow::PushNames() {
    std::array<std::string, kLabelCount> names;
    for (int s = 0; s < kSlots; ++s) {
        const int row = calc_.TopRow + s;
        const std::string answer = SpokenAmount(shown_[kSlots + s]);
        names[s] = SpokenEquation(row, shown_[s], answer, calc_);
        const std::string head =
            row >= kTapeRows ? "Past the end of the tape" : "Row " + std::to_string(row + 1);
        names[kSlots + s] = head + " answer: " + (answer.empty() ? "empty" : answer);
    }
    const std::string word = SpokenTotalWord(shown_[2 * kSlots + 1]);
    const std::string total = SpokenAmount(shown_[2 * kSlots]);
    // "TOTAL" tells why subtotal mode ended; the amount beside it is the plain total again.
    const std::string total_word = word == "Subtotal" ? word : std::string("Total");
    names[2 * kSlots] = total_word + (total.empty() ? ": empty" : " " + total);
    names[2 * kSlots + 1] = word;
    for (int i = 0; i < kLabelCount; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        if (labels_[i]->accessibleName() == name) continue;
        // A new name is announced to a running screen reader (a name-change event); an
        // unchanged one is not set again, so a redraw of the same caption says nothing.
        labels_[i]->setAccessibleName(name);
    }
}

}  // namespace tallimo
