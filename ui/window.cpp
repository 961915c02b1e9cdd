// The window TALLIMO: places and draws its controls, sees every key first, and turns key,
// click and mouse-release events into dispatch calls, showing the changed captions after each.
#include "ui/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include "ui/desktop_ports.h"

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
class GuideLine : public QWidget {
  public:
    explicit GuideLine(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QPen pen(palette().color(QPalette::Active, QPalette::Highlight), 0, Qt::CustomDashLine);
        pen.setDashPattern({1, 1});
        p.setPen(pen);
        p.drawLine(0, 0, 0, height() - 1);
    }
};

// The icon: a red bar across the full width with a black frame and a white plus in its middle,
// transparent above and below.
QPixmap IconImage(int size) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    const int margin = size * 3 / 16;
    const QRect bar(0, margin, size, size - 2 * margin);
    p.fillRect(bar, Qt::black);
    p.fillRect(bar.adjusted(1, 1, -1, -1), QColor(255, 0, 0));
    const int thick = 2;
    const int arm = bar.height() * 3 / 10;
    const int cx = size / 2, cy = bar.center().y() + 1;
    p.fillRect(cx - arm, cy - thick / 2, 2 * arm, thick, Qt::white);
    p.fillRect(cx - thick / 2, cy - arm, thick, 2 * arm, Qt::white);
    p.end();
    return QPixmap::fromImage(img);
}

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

}  // namespace

void TallimoWindow::WindowPorts::PlaySample(const std::string& path) {
    if (!w_.closing_) devices_.PlaySample(path);
}

void TallimoWindow::WindowPorts::PumpEvents() {
    // Painted before the events run, not merely scheduled: the next sample starts as soon as
    // the pump returns, and what is heard must already be on the screen.
    w_.PushCaptions(true);
    devices_.PumpEvents();
}

TallimoWindow::TallimoWindow(QWidget* parent)
    : TallimoWindow(std::make_unique<DesktopPorts>(), nullptr,
                    QCoreApplication::applicationDirPath(), parent) {}

TallimoWindow::TallimoWindow(Ports& ports, const QString& program_dir, QWidget* parent)
    : TallimoWindow(nullptr, &ports, program_dir, parent) {}

TallimoWindow::TallimoWindow(std::unique_ptr<Ports> owned, Ports* given, const QString& program_dir,
                             QWidget* parent)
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
    StartUp(calc_, program_dir.toStdString());
    PushCaptions();
}

TallimoWindow::~TallimoWindow() = default;

int TallimoWindow::Px(int twips) const { return qRound(twips * dpi_ / 1440.0); }

void TallimoWindow::Build() {
    setWindowTitle("Tallimo");
    QIcon icon;
    icon.addPixmap(IconImage(32));
    icon.addPixmap(IconImage(16));
    setWindowIcon(icon);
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
}

}  // namespace tallimo
