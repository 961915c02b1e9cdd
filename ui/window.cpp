// The window TALLIMO: places and draws its controls, sees every key first, and turns key,
// click and mouse-release events into dispatch calls, showing the changed captions, and the
// names a screen reader says for them, after each.
#include "ui/window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "announce/words.h"
#include "core/text.h"
#include "platform/desktop_ports.h"
#include "platform/fixed_face.h"
#include "ui/announcer.h"
#include "ui/close_question.h"
#include "ui/contrast.h"
#include "ui/desktop_entry.h"
#include "ui/help.h"
#include "ui/icon.h"
#include "voice/speak.h"

namespace tallimo {

namespace {

// The desktop's font size in points, the application font's.
qreal DesktopPoints(double dpi) {
    const QFont font = QApplication::font();
    if (font.pointSizeF() > 0) return font.pointSizeF();
    return font.pixelSize() * 72.0 / dpi;
}

const QColor kLightCyan(192, 255, 255);
const QColor kLightYellow(255, 255, 224);
// Text on the fixed light backgrounds: 17:1 or more on each of them.
const QColor kTextOnFixed(0, 0, 0);
// The sizes of the fixed-pitch face: the window's own and most keys', the captions of the
// rows and the total, the word in front of the total, and the keys with three letters.
constexpr qreal kKeyPoints = 12;
constexpr qreal kLabelPoints = 9.75;
constexpr qreal kTotalWordPoints = 12;
constexpr qreal kSmallKeyPoints = 9;
// The client area and its place on the screen, in twips; one pixel at 96 dpi.
constexpr int kClientWidth = 4935;
constexpr int kClientHeight = 4095;
constexpr int kClientLeft = 1065;
constexpr int kClientTop = 1395;
constexpr int kOnePixel = 15;
// How long the edited line flashes after a refused input: seen, but too short to read as a
// change of state.
constexpr std::chrono::milliseconds kRefusalFlash{150};
// What a row's equation label tells a screen reader it does, after the row's note if it has one.
const char* const kEqaWinDescription =
    "Releasing the mouse here appends this equation to the edited line.";

// What a screen reader hears of a zoom.
std::string ZoomWords(int zoom) { return "Zoom " + std::to_string(zoom) + " %"; }

// The window's fixed-pitch face at points, bold or not, hinted fully: full hinting rounds the
// glyph advances to whole pixels, so that at 96 dpi a 9.75-point cell is 8 pixels wide and the
// guide lines fall between the digit cells of the answers. Drawn with grey antialiasing on
// every desktop.
QFont CellFont(qreal points, bool bold) {
    QFont f = FixedFont(points, bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setStyleStrategy(QFont::NoSubpixelAntialias);
    return f;
}

// The face at points times the zoom, its character cell the zoom times as wide as at 100 %, so
// that captions keep their proportions and the guide lines their place between the same digit
// cells. Hinting rounds the cell to whole pixels from a rounded pixel size: 9.75 points at
// 225 % come out 17 pixels wide where the layout needs 18. Where they do, the nearest size
// within two pixels whose cell is right is taken instead.
QFont ZoomedCellFont(qreal points, bool bold, int zoom, double dpi) {
    const auto cell = [](const QFont& f) { return QFontMetrics(f).horizontalAdvance('0'); };
    const qreal exact = points * zoom / 100.0;
    QFont f = CellFont(exact, bold);
    if (zoom == 100) return f;
    const int want = qRound(cell(CellFont(points, bold)) * zoom / 100.0);
    if (cell(f) == want) return f;
    const qreal pixel = 72.0 / dpi;  // one pixel in points
    for (const qreal nudge : {1.0, -1.0, 2.0, -2.0}) {
        QFont nudged = CellFont(exact + nudge * pixel, bold);
        if (cell(nudged) == want) return nudged;
    }
    return f;
}

// A bordered caption label that keeps trailing blanks: the answers are right-aligned with
// blanks standing for the decimals of whole amounts, so those blanks must take up room.
// A row's equation label also marks a row that has a note, with a small triangle in its
// top right corner, where no caption reaches; and it flashes, drawn in its colours swapped for
// a moment, when an input is refused, so that a refusal is seen as well as heard.
class CaptionLabel : public QLabel {
  public:
    using QLabel::QLabel;

    void Flash() {
        flashing_ = true;
        repaint();
        QTimer::singleShot(kRefusalFlash, this, [this] {
            flashing_ = false;
            update();
        });
    }
    bool Flashing() const { return flashing_; }

    void SetNoted(bool noted) {
        if (noted == noted_) return;
        noted_ = noted;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        drawFrame(&p);
        const QColor back = palette().color(QPalette::Window);
        const QColor ink = palette().color(QPalette::WindowText);
        if (flashing_) p.fillRect(contentsRect(), ink);
        if (noted_) {
            const QRect r = contentsRect();
            const int side = std::max(3, r.height() / 3);
            const QPoint corner = r.topRight() + QPoint(1, 0);
            const QPoint mark[] = {corner, corner - QPoint(side, 0), corner + QPoint(0, side)};
            p.setPen(Qt::NoPen);
            p.setBrush(flashing_ ? back : ink);
            p.drawPolygon(mark, 3);
        }
        // Blanks show nothing: a caption of them needs no font until it holds a character.
        const QString caption = text();
        if (std::all_of(caption.begin(), caption.end(), [](QChar c) { return c == ' '; })) return;
        p.setPen(flashing_ ? back : ink);
        p.drawText(
            contentsRect(),
            static_cast<int>(alignment()) | Qt::TextIncludeTrailingSpaces | Qt::TextSingleLine,
            caption);
    }

  private:
    bool flashing_ = false;
    bool noted_ = false;
};

// A push button drawn in the palette all the window's keys share. The style keeps one drawn
// panel for each size and palette, and tells palettes apart by their copy, not their colours:
// each key drawn in a copy of its own would have it draw all 26 panels afresh.
class KeyButton : public QPushButton {
  public:
    // look: the keys' palette, which outlives the key.
    KeyButton(const QString& caption, QWidget* parent, const QPalette& look)
        : QPushButton(caption, parent), look_(look) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // Only while the key's colours are still the shared ones (the desktop's palette may
        // have changed since); whether it is drawn active, inactive or disabled stays its own.
        if (option.palette == look_) {
            const QPalette::ColorGroup group = option.palette.currentColorGroup();
            option.palette = look_;
            option.palette.setCurrentColorGroup(group);
        }
        p.drawControl(QStyle::CE_PushButton, option);
    }

  private:
    const QPalette& look_;
};

// A dotted vertical guide line drawn over the answers; the mouse goes through it to the labels.
// Its dots are squares as wide as the line, in whole device pixels: as many as the zoom and the
// scale make of one pixel (a dotted pen one pixel wide is not drawn at all under a desktop
// scale of 1.25). Each stretch of the line is drawn in the title-bar colour, shaded where
// needed to stand out 3:1 from the label below it.
class GuideLine : public QWidget {
  public:
    // A stretch of the line, in the line's own coordinates, and the background under it.
    struct Band {
        int Top, Bottom;
        QColor Back;
    };

    explicit GuideLine(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    void SetBands(std::vector<Band> bands) {
        bands_ = std::move(bands);
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const qreal ratio = devicePixelRatioF();
        const int dot = std::max(1, qRound(width() * ratio));
        p.scale(1 / ratio, 1 / ratio);
        const QColor wanted = palette().color(QPalette::Active, QPalette::Highlight);
        const int device_height = qRound(height() * ratio);
        for (const Band& band : bands_) {
            const QColor color = Readable(wanted, band.Back, kMarkContrast);
            const int top = qRound(band.Top * ratio), bottom = qRound(band.Bottom * ratio);
            for (int y = 0; y < std::min(bottom, device_height); y += 2 * dot) {
                if (y >= top) p.fillRect(0, y, dot, dot, color);
            }
        }
    }

  private:
    std::vector<Band> bands_;
};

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
    // Ctrl and Alt combinations are shortcuts, the window's or the desktop's, never typing:
    // Ctrl+0 zooms, and no other Ctrl+digit types its digit.
    const QString text = e->text();
    if (text.isEmpty() || (e->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) return -1;
    return text.at(0).unicode();
}

// Ctrl+Q, which closes the window.
bool IsQuit(const QKeyEvent* e) {
    return e->key() == Qt::Key_Q && (e->modifiers() & Qt::ControlModifier);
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

}  // namespace

// A closing window plays nothing; the read-back that is running goes on silently to its end.
// While a read-back's sample plays, the window's events run, so that a close is seen at once
// and gives the sample up; every input among them waits for the next pump of events, as it
// would in the queue. Any other sample (the error sound) runs no events.
Sound TallimoWindow::WindowPorts::Play(const std::string& path, bool first_of_run) {
    if (w_.Closing() || w_.close_state_ == CloseState::Held) return Sound::Skipped;
    if (w_.calc_.Reading == kOff || w_.attending_)
        return first_of_run ? devices_.PlayFirstOfRun(path) : devices_.PlaySample(path);
    const QScopedValueRollback<bool> attending(w_.attending_, true);
    return devices_.PlayWhile(path, first_of_run, [this] { return w_.WhilePlaying(); });
}

void TallimoWindow::WindowPorts::SetClipboard(const std::string& text) {
    devices_.SetClipboard(text);
}

void TallimoWindow::WindowPorts::PumpEvents() {
    // Painted before the events run, not merely scheduled: the next sample starts as soon as
    // the pump returns, and what is heard must already be on the screen. The inputs held while
    // the last sample played came before any still queued.
    w_.PushCaptions(true);
    w_.RunHeld();
    devices_.PumpEvents();
}

TallimoWindow::TallimoWindow(const QString& data_dir, const QString& wav_dir,
                             const QString& settings_dir, QWidget* parent)
    : TallimoWindow(std::make_unique<DesktopPorts>(), nullptr, data_dir, wav_dir, settings_dir,
                    parent) {}

TallimoWindow::TallimoWindow(Ports& ports, const QString& program_dir, QWidget* parent)
    : TallimoWindow(ports, program_dir, program_dir, parent) {}

TallimoWindow::TallimoWindow(Ports& ports, const QString& program_dir, const QString& settings_dir,
                             QWidget* parent)
    : TallimoWindow(nullptr, &ports, program_dir, program_dir + "/" + kVoiceFolderName,
                    settings_dir, parent) {}

TallimoWindow::TallimoWindow(std::unique_ptr<Ports> owned, Ports* given, const QString& data_dir,
                             const QString& wav_dir, const QString& settings_dir, QWidget* parent)
    : QWidget(WithAccessibleRoles(parent), Qt::Window | Qt::CustomizeWindowHint |
                                               Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                               Qt::WindowMinimizeButtonHint |
                                               Qt::WindowCloseButtonHint),
      owned_ports_(std::move(owned)),
      ports_(*this, given ? *given : *owned_ports_),
      calc_(ports_),
      settings_(settings_dir.isEmpty() ? std::string()
                                       : PathIn(settings_dir.toStdString(), kSettingsFileName)) {
    AnnounceDesktopEntry();
    if (const QScreen* s = screen()) dpi_ = s->logicalDotsPerInch();
    wanted_zoom_ = settings_.Settings().Zoom.value_or(ZoomForFont(DesktopPoints(dpi_)));
    zoom_ = FittingZoom();
    // Nothing is on show before the first push, not even the word in front of the total.
    shown_.TotalWin0.clear();
    Build();
    // The window sees every key before any of its controls.
    qApp->installEventFilter(this);
#if QT_CONFIG(sessionmanager)
    // The session ending closes the window as it always did, without a question.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] {
        if (close_state_ == CloseState::Open || close_state_ == CloseState::Held)
            close_state_ = CloseState::SessionEnding;
    });
#endif
    inputs_.StartUp(data_dir.toStdString(), wav_dir.toStdString());
    start_words_ = StartWords(calc_);
    if (calc_.Did.NotesSetAside) {
        // Told where it is seen as well as heard, once the window is up.
        const QString words = QString::fromStdString(NotesWords(calc_).substr(2));
        QTimer::singleShot(0, this, [this, words] {
            auto* box =
                new QMessageBox(QMessageBox::Warning, "Tallimo", words, QMessageBox::Ok, this);
            box->setObjectName("NotesSetAside");
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        });
    }
    PushCaptions();
    ShowRate();
    setWindowModified(false);
}

TallimoWindow::~TallimoWindow() = default;

int TallimoWindow::PxAt(int twips, int zoom) const {
    return qRound(twips * dpi_ * zoom / (1440.0 * 100));
}

void TallimoWindow::Build() {
    // The marker shows while the tape differs from what its files hold.
    setWindowTitle("Tallimo[*]");
    setWindowIcon(WindowIcon());

    // The keys follow the palette's window background, and so take its text colour too.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kLightCyan);
    const QColor back = pal.color(QPalette::Base);
    pal.setColor(QPalette::Button, back);
    pal.setColor(QPalette::ButtonText, Readable(pal.color(QPalette::Text), back, kTextContrast));
    setPalette(pal);
    setAutoFillBackground(true);

    // Made in this order, the guide lines last and over the rest.
    BuildLabels();
    BuildKeys();

    // Almost wholly outside the client area; it only holds the keyboard focus.
    vscroll_ = new FocusHolder(calc_, this);
    vscroll_->setObjectName("VScroll");
    placed_.push_back({vscroll_, 4920, 3960, 120, 270, 0, false});
    vscroll_->setFocusPolicy(Qt::StrongFocus);
    // After every click a screen reader lands here; it presents itself as the line editor,
    // named with the row it edits, and says where typing goes.
    vscroll_->setAccessibleDescription(
        "Type the equation here; Enter enters the row. Every key goes to the calculator.");
    vscroll_->setFocus();

    // Shown for a moment after each input that has something to say; out of sight, beside
    // the focus holder.
    announcer_ = new Announcer(this);
    placed_.push_back({announcer_, 4920, 3960, kOnePixel, kOnePixel, 0, false});

    BuildGuideLines();
    LayOut();
    FitOnScreen();
}

void TallimoWindow::BuildLabels() {
    // The odd slots follow the palette's window background, as the keys do, and so take its
    // text colour too; the fixed light backgrounds take a fixed dark text that reads on them
    // under any palette, dark ones included.
    const QColor window_back = palette().color(QPalette::Base);
    const QColor window_text =
        Readable(palette().color(QPalette::Text), window_back, kTextContrast);
    for (int s = 0; s < kSlots; ++s) {
        const bool fixed = s % 2 == 0;
        const QColor back = fixed ? kLightYellow : window_back;
        const QColor text = fixed ? kTextOnFixed : window_text;
        const int top = 120 + 240 * s;
        labels_.EqaWin[s] = AddLabel(qPrintable(QString("EqaWin%1").arg(s)), 120, top, 2655, 255,
                                     kLabelPoints, true, back, text, Qt::AlignLeft);
        labels_.AnsWin[s] = AddLabel(qPrintable(QString("AnsWin%1").arg(s)), 2760, top, 2055, 255,
                                     kLabelPoints, true, back, text, Qt::AlignRight);
        labels_.EqaWin[s]->setAccessibleDescription(kEqaWinDescription);
        labels_.AnsWin[s]->setAccessibleDescription(
            "Releasing the mouse here appends this answer to the edited line.");
    }
    labels_.TotalWin = AddLabel("TotalWin", 2760, 1800, 2055, 255, kLabelPoints, true, kLightCyan,
                                kTextOnFixed, Qt::AlignRight);
    labels_.TotalWin0 = AddLabel("TotalWin0", 120, 1800, 2655, 255, kTotalWordPoints, true,
                                 kLightCyan, kTextOnFixed, Qt::AlignRight);
    labels_.TotalWin->setAccessibleDescription(
        "Releasing the mouse here appends the total to the edited line.");
    labels_.TotalWin0->setAccessibleDescription(
        "Releasing the mouse here switches subtotal mode on or off. Key T.");
}

void TallimoWindow::BuildKeys() {
    const qreal small_points = kSmallKeyPoints;
    const qreal window_points = 0;  // the window's own font, which the keys inherit
    struct ButtonPlace {
        const char* Name;
        const char* Caption;
        int Left, Top, Width, Height;
        qreal Points;
        Button Kind;
        int Index;
    };
    const ButtonPlace buttons[] = {
        {"BtnAc", "Clr", 240, 2160, 495, 375, small_points, Button::Ac, 0},
        {"BtnNum55", "7", 960, 2160, 495, 375, window_points, Button::Num, '7'},
        {"BtnNum56", "8", 1560, 2160, 495, 375, window_points, Button::Num, '8'},
        {"BtnNum57", "9", 2160, 2160, 495, 375, window_points, Button::Num, '9'},
        {"BtnIns", "Ins", 2880, 2160, 495, 390, small_points, Button::Ins, 0},
        {"BtnDel", "Del", 3480, 2160, 495, 375, small_points, Button::Del, 0},
        {"BtnHome", "End", 4200, 2160, 495, 375, small_points, Button::Home, 0},
        {"BtnRec", "F", 240, 2640, 495, 375, window_points, Button::Rec, 0},
        {"BtnNum52", "4", 960, 2640, 495, 390, window_points, Button::Num, '4'},
        {"BtnNum53", "5", 1560, 2640, 495, 375, window_points, Button::Num, '5'},
        {"BtnNum54", "6", 2160, 2640, 495, 375, window_points, Button::Num, '6'},
        {"BtnLeft", "Lt", 2880, 2640, 495, 375, window_points, Button::Left, 0},
        {"BtnRight", "Rt", 3480, 2640, 495, 375, window_points, Button::Right, 0},
        {"BtnUp", "Up", 4200, 2640, 495, 375, window_points, Button::Up, 0},
        {"BtnCk", "Sd", 240, 3120, 495, 405, window_points, Button::Ck, 0},
        {"BtnNum49", "1", 960, 3120, 495, 375, window_points, Button::Num, '1'},
        {"BtnNum50", "2", 1560, 3120, 495, 375, window_points, Button::Num, '2'},
        {"BtnNum51", "3", 2160, 3120, 495, 375, window_points, Button::Num, '3'},
        {"BtnOp42", "*", 2880, 3120, 495, 375, window_points, Button::Op, '*'},
        {"BtnOp47", "/", 3480, 3120, 495, 375, window_points, Button::Op, '/'},
        {"BtnDown", "Dn", 4200, 3120, 495, 855, window_points, Button::Down, 0},
        {"BtnTax", "Tax", 240, 3600, 495, 375, small_points, Button::Tax, 0},
        {"BtnNum48", "0", 1080, 3600, 855, 375, window_points, Button::Num, '0'},
        {"BtnNum46", ".", 2160, 3600, 495, 375, window_points, Button::Num, '.'},
        {"BtnOp43", "+", 2880, 3600, 495, 375, window_points, Button::Op, '+'},
        {"BtnOp45", "-", 3480, 3600, 495, 375, window_points, Button::Op, '-'},
    };
    for (const ButtonPlace& b : buttons) {
        QPushButton* btn = AddButton(b.Name, b.Caption, b.Left, b.Top, b.Width, b.Height, b.Points,
                                     b.Kind, b.Index);
        if (b.Kind == Button::Ac) btn_ac_ = btn;
        if (b.Kind == Button::Tax) btn_tax_ = btn;
    }
    // Every key has the same colours: the first key's palette serves them all.
    key_look_ = btn_ac_->palette();
}

void TallimoWindow::BuildGuideLines() {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        auto* line = new GuideLine(this);
        line->setObjectName(i == 0 ? "Line1" : "Line2");
        line->raise();
        lines_[i] = line;
    }
}

void TallimoWindow::LayOutGuideLines() {
    const QColor window_back = palette().color(QPalette::Base);
    // Under each guide line, from the top: the seven slots and the total.
    std::vector<GuideLine::Band> bands;
    const int line_top = Px(120);
    const int line_bottom = Px(2040) + std::max(1, Px(kOnePixel));
    for (int s = 0; s < kSlots; ++s) {
        const int top = Px(120 + 240 * s) - line_top;
        bands.push_back(
            {top, Px(120 + 240 * s + 255) - line_top, s % 2 == 0 ? kLightYellow : window_back});
    }
    bands.push_back({Px(1800) - line_top, line_bottom - line_top, kLightCyan});
    const int xs[] = {3705, 4065};
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        auto* line = static_cast<GuideLine*>(lines_[i]);
        line->SetBands(bands);
        line->setGeometry(Px(xs[i]), line_top, std::max(1, Px(kOnePixel)), line_bottom - line_top);
    }
}

QLabel* TallimoWindow::AddLabel(const char* name, int left, int top, int width, int height,
                                qreal points, bool bold, const QColor& back, const QColor& text,
                                Qt::Alignment align) {
    auto* label = new CaptionLabel(this);
    label->setObjectName(name);
    placed_.push_back({label, left, top, width, height, points, bold});
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setIndent(0);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(align | Qt::AlignTop);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, back);
    pal.setColor(QPalette::WindowText, text);
    label->setPalette(pal);
    label->setAutoFillBackground(true);
    label->installEventFilter(this);
    return label;
}

QPushButton* TallimoWindow::AddButton(const char* name, const char* caption, int left, int top,
                                      int width, int height, qreal points, Button b, int index) {
    auto* btn = new KeyButton(caption, this, key_look_);
    btn->setObjectName(name);
    placed_.push_back({btn, left, top, width, height, points, false});
    const Spoken words = ButtonWords(b, index);
    btn->setAccessibleName(words.Name);
    btn->setAccessibleDescription(words.Description);
    btn->setToolTip(words.Description);
    connect(btn, &QPushButton::clicked, this, [this, b, index] { OnClick(b, index); });
    return btn;
}

void TallimoWindow::LayOut() {
    const int one_pixel = std::max(1, Px(kOnePixel));
    setFont(ZoomedCellFont(kKeyPoints, false, zoom_, dpi_));
    for (const Placed& p : placed_) {
        p.Widget->setGeometry(Px(p.Left), Px(p.Top), Px(p.Width), Px(p.Height));
        if (p.Points > 0) p.Widget->setFont(ZoomedCellFont(p.Points, p.Bold, zoom_, dpi_));
        if (auto* label = qobject_cast<QLabel*>(p.Widget)) label->setLineWidth(one_pixel);
    }
    LayOutGuideLines();
    setFixedSize(Px(kClientWidth), Px(kClientHeight));
}

QMargins TallimoWindow::FrameMargins() const {
    const QWindow* handle = windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

bool TallimoWindow::Fits(int zoom) const {
    const QScreen* s = screen();
    if (!s) return true;
    const QSize room = s->availableGeometry().size();
    const QMargins frame = FrameMargins();
    return PxAt(kClientWidth, zoom) + frame.left() + frame.right() <= room.width() &&
           PxAt(kClientHeight, zoom) + frame.top() + frame.bottom() <= room.height();
}

int TallimoWindow::FittingZoom() const {
    int zoom = wanted_zoom_;
    while (zoom > kSmallestFit && !Fits(zoom)) zoom -= kZoomStep;
    return zoom;
}

void TallimoWindow::FitOnScreen() {
    const QScreen* s = screen();
    if (!s) return;
    const int zoom = FittingZoom();
    if (zoom != zoom_) {
        zoom_ = zoom;
        LayOut();
    }
    const QRect room = s->availableGeometry();
    const QMargins frame = FrameMargins();
    const QPoint client = shown_once_ ? geometry().topLeft()
                                      : s->geometry().topLeft() +
                                            QPoint(PxAt(kClientLeft, 100), PxAt(kClientTop, 100));
    QRect outer = QRect(client, size()).marginsAdded(frame);
    // Moved only as far as it sticks out; where even the smallest zoom is too large, its top
    // left corner stays on the screen.
    outer.moveLeft(std::clamp(outer.left(), room.left(),
                              std::max(room.left(), room.right() + 1 - outer.width())));
    outer.moveTop(std::clamp(outer.top(), room.top(),
                             std::max(room.top(), room.bottom() + 1 - outer.height())));
    setGeometry(outer.marginsRemoved(frame));
    fitted_frame_ = frame;
}

void TallimoWindow::RememberZoom(std::optional<int> chosen) {
    std::optional<int> shown;
    if (zoom_ < wanted_zoom_) shown = zoom_;
    settings_.Put({chosen, shown});
}

void TallimoWindow::ZoomBy(int steps) {
    const int zoom = StepZoom(zoom_, steps);
    if (zoom > zoom_ && !Fits(zoom)) {
        Announce(ZoomWords(zoom_) + ": the screen holds the window no larger");
        return;
    }
    ZoomTo(zoom);
}

void TallimoWindow::ZoomTo(int zoom) {
    // Below 100 % only where the screen holds no more; nobody asks for that.
    const int wanted = std::max(zoom, kSmallestZoom);
    const std::string words = ZoomWords(zoom_);
    if (wanted == wanted_zoom_ && zoom_ == FittingZoom()) {
        if (zoom_ == kLargestZoom) return Announce(words + ", the largest");
        if (zoom_ <= kSmallestZoom) return Announce(words + ", the smallest");
        return Announce(words);
    }
    wanted_zoom_ = wanted;
    FitOnScreen();
    RememberZoom(wanted);
    Announce(ZoomWords(zoom_));
}

void TallimoWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Not when the desktop shows it again after it was minimised: it stays where it was.
    if (event->spontaneous()) return;
    FitOnScreen();
    shown_once_ = true;
    RememberZoom(settings_.Settings().Zoom);
}

void TallimoWindow::FitInNewFrame() {
    // A window manager frames the window only once it is mapped, and a frame it was not
    // fitted with may reach beyond the screen's edge.
    if (!shown_once_ || FrameMargins() == fitted_frame_) return;
    FitOnScreen();
    RememberZoom(settings_.Settings().Zoom);
}

void TallimoWindow::OnClick(Button b, int index) {
    if (Closing()) return;
    if (attending_) {
        Hold([this, b, index] { OnClick(b, index); });
        return;
    }
    vscroll_->setFocus(Qt::OtherFocusReason);
    Handle([&] { inputs_.Click(b, index); });
}

bool TallimoWindow::OnKey(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        btn_ac_->click();
        return true;
    }
    if (OnDesktopKey(e)) return true;
    const int code = VirtualKey(e->key());
    const int ch = CharacterCode(e);
    Handle([&] { inputs_.Key(code, ch); });
    return true;
}

bool TallimoWindow::OnDesktopKey(const QKeyEvent* e) {
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    if (e->key() == Qt::Key_F1) {
        if (calc_.Reading != kOff) return true;
        if (!keys_) {
            keys_ = new KeyReference(QString::fromStdString(calc_.DataPath),
                                     QString::fromStdString(calc_.WavDir),
                                     QString::fromStdString(inputs_.RatePercent()), this);
            // A window of its own beside the calculator, not a dialog held over it.
            keys_->setWindowFlag(Qt::Window);
        }
        keys_->show();
        keys_->raise();
        keys_->activateWindow();
        return true;
    }
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (e->key() == Qt::Key_Insert && shift && !ctrl) {
        Paste();
        return true;
    }
    if (!ctrl) return false;
    if (IsQuit(e)) {
        close();
        return true;
    }
    switch (e->key()) {
        case Qt::Key_Z:
            Handle([&] { inputs_.Run(shift ? Command::Redo : Command::Undo); });
            break;
        case Qt::Key_Y:
            Handle([&] { inputs_.Run(Command::Redo); });
            break;
        case Qt::Key_C:
            Handle([&] { inputs_.Run(shift ? Command::CopyTape : Command::CopyRow); });
            break;
        case Qt::Key_P:
            // A printer that refuses the pages is refused like any input: the error sample.
            if (calc_.Reading != kOff) break;
            Handle([&] {
                calc_.Did = {};
                if (PrintTape(this, calc_, paper_, print_question_) == Printed::Failed)
                    Refuse(calc_, Refusal::NotPrinted);
            });
            break;
        case Qt::Key_V:
            Paste();
            break;
        case Qt::Key_N:
            AskNote();
            break;
        case Qt::Key_T:
            AskRate();
            break;
        // Ctrl+plus is Ctrl+Shift+= on most keyboards; Ctrl+= and the number pad's plus do
        // the same.
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            ZoomBy(1);
            break;
        case Qt::Key_Minus:
            ZoomBy(-1);
            break;
        case Qt::Key_0:
            ZoomTo(kSmallestZoom);
            break;
        default:
            return false;
    }
    return true;
}

void TallimoWindow::Handle(const std::function<void()>& input) {
    // An input handled while a read-back runs (inside its event pump) has a record of its
    // own; the read-back's input goes on with its own record afterwards.
    std::optional<Outcome> outer;
    if (calc_.Reading != kOff) outer = calc_.Did;
    input();
    PushCaptions();
    vscroll_->Follow();
    if (calc_.Did.Refused != Refusal::None) {
        const int slot = calc_.CurRow - calc_.TopRow;
        static_cast<CaptionLabel*>(labels_.EqaWin[static_cast<std::size_t>(slot)])->Flash();
    }
    if (calc_.Did.RateSet) ShowRate();
    // Only what changes the tape, its notes or its rate, or saves it, moves the marker: typing
    // does not write the tape out again for the comparison.
    const Outcome& did = calc_.Did;
    if (did.TapeChanged() || did.Undo || did.RateSet || did.SaveTried)
        setWindowModified(inputs_.TapeDiffers());
    Announce(Announcement(calc_));
    if (outer) calc_.Did = std::move(*outer);
    // The inputs that came while the read-back's last samples played, after which no pump ran.
    if (!outer) RunHeld();
    if (close_state_ != CloseState::AfterReading || calc_.Reading != kOff) return;
    // The read-back the close stopped has unwound: now the question may come.
    close_state_ = CloseState::Open;
    close();
}

bool TallimoWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Drawn on the screen: by now the desktop's frame is known.
    if (type == QEvent::Expose && watched == windowHandle()) FitInNewFrame();
    if ((Closing() || close_state_ == CloseState::Asking) && IsInput(type)) {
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
        if (type != QEvent::KeyPress) return true;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!attending_) return OnKey(key);
        if (IsQuit(key)) {
            HoldClose();
        } else {
            Hold([this, held = std::shared_ptr<QKeyEvent>(key->clone())] { OnKey(held.get()); });
        }
        return true;
    }
    if (type == QEvent::MouseButtonRelease) {
        std::optional<std::pair<Label, int>> released;
        for (int s = 0; s < kSlots; ++s) {
            if (watched == labels_.EqaWin[s]) released = {Label::EqaWin, s};
            if (watched == labels_.AnsWin[s]) released = {Label::AnsWin, s};
        }
        if (watched == labels_.TotalWin) released = {Label::TotalWin, 0};
        if (watched == labels_.TotalWin0) released = {Label::TotalWin0, 0};
        if (released) {
            const auto [label, slot] = *released;
            const auto release = [this, label = label, slot = slot] {
                Handle([&] { inputs_.MouseUp(label, slot); });
            };
            if (attending_) {
                Hold(release);
            } else {
                release();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TallimoWindow::closeEvent(QCloseEvent* event) {
    // A close that comes while a read-back's sample plays gives the sample up at once and
    // comes again at the next pump, behind the inputs that came before it. A read-back still
    // running inside a handler stops after its current sample and plays nothing more, and
    // inputs still queued are dropped; once it has unwound, the close comes again (end of
    // Handle), and the last window closing ends the event loop. When the session ends there is
    // no question to wait for: the window closes at once, the sample that plays is given up,
    // and the read-back unwinds silently behind it.
    if (attending_ && close_state_ != CloseState::SessionEnding) {
        HoldClose();
        event->ignore();
        return;
    }
    if (calc_.Reading != kOff) {
        calc_.StopReq = kOn;
        if (close_state_ != CloseState::SessionEnding) {
            close_state_ = CloseState::AfterReading;
            event->ignore();
            return;
        }
    } else if (!MayClose()) {
        event->ignore();
        return;
    }
    close_state_ = CloseState::Closing;
    // The key reference and About go with the calculator.
    if (keys_) keys_->close();
    event->accept();
}

bool TallimoWindow::WhilePlaying() {
    QCoreApplication::processEvents();
    return !Closing() && close_state_ != CloseState::Held;
}

void TallimoWindow::Hold(std::function<void()> input) { held_.push_back(std::move(input)); }

void TallimoWindow::HoldClose() {
    // When the session ends nothing waits: the window closes at once, as it does when the
    // desktop closes it.
    if (close_state_ == CloseState::SessionEnding) {
        close();
        return;
    }
    close_state_ = CloseState::Held;
    // What comes after the close is dropped, as a window closing or asking drops its inputs.
    Hold([this] {
        held_.clear();
        if (close_state_ == CloseState::Held) close_state_ = CloseState::Open;
        close();
    });
}

void TallimoWindow::RunHeld() {
    while (!held_.empty() && !Closing() && close_state_ != CloseState::Asking) {
        const std::function<void()> input = std::move(held_.front());
        held_.pop_front();
        input();
    }
    held_.clear();
}

bool TallimoWindow::MayClose() {
    if (close_state_ == CloseState::SessionEnding || !inputs_.Unsaved()) return true;
    // Inputs to the window wait for the answer; a refused save still sounds.
    const CloseState before = std::exchange(close_state_, CloseState::Asking);
    const CloseAnswer answer = AskBeforeClosing(this);
    close_state_ = before;
    switch (answer) {
        case CloseAnswer::Save: {
            const bool saved = inputs_.SaveBeforeClosing();
            PushCaptions();
            return saved;
        }
        case CloseAnswer::CloseWithoutSaving:
            return true;
        case CloseAnswer::Cancel:
            return false;
    }
    return false;
}

template <class F>
void TallimoWindow::EachLabel(F&& f) {
    for (int s = 0; s < kSlots; ++s) {
        f(labels_.EqaWin[s], calc_.EqaWin[s], shown_.EqaWin[s], names_.EqaWin[s]);
        f(labels_.AnsWin[s], calc_.AnsWin[s], shown_.AnsWin[s], names_.AnsWin[s]);
    }
    f(labels_.TotalWin, calc_.TotalWin, shown_.TotalWin, names_.TotalWin);
    f(labels_.TotalWin0, calc_.TotalWin0, shown_.TotalWin0, names_.TotalWin0);
}

void TallimoWindow::PushCaptions(bool paint_now) {
    EachLabel([&](QLabel* label, const std::string& caption, std::string& shown, std::string&) {
        if (shown == caption) return;
        shown = caption;
        label->setText(QString::fromLatin1(shown));
        if (paint_now) label->repaint();
    });
    PushNames();
}

void TallimoWindow::PushNames() {
    names_ = NamesOf(calc_);
    EachLabel([](QLabel* label, const std::string&, std::string&, const std::string& name) {
        const QString text = QString::fromUtf8(name);
        // A label's new name reaches a screen reader as a name-change event; an unchanged one
        // is not set again, so a redraw of the same caption says nothing.
        if (label->accessibleName() != text) label->setAccessibleName(text);
    });
    // A row's note: its mark, its tooltip and the start of its equation's description.
    for (int s = 0; s < kSlots; ++s) {
        const int row = calc_.TopRow + s;
        const bool stored = row <= calc_.LastRow;
        const QString note = stored ? QString::fromStdString(calc_.RowNote[row]) : QString();
        auto* label = static_cast<CaptionLabel*>(labels_.EqaWin[s]);
        label->SetNoted(!note.isEmpty());
        if (label->toolTip() == note) continue;
        label->setToolTip(note);
        label->setAccessibleDescription((note.isEmpty() ? QString() : "Note: " + note + ". ") +
                                        kEqaWinDescription);
    }
}

void TallimoWindow::ShowRate() {
    const QString rate = QString::fromStdString(inputs_.RatePercent());
    const QString words =
        QString("Adds a row with the tax on the total at %1 %. Key X; Ctrl+T sets the rate.")
            .arg(rate);
    btn_tax_->setAccessibleDescription(words);
    btn_tax_->setToolTip(words);
    if (keys_) keys_->SetRate(rate);
}

void TallimoWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || start_said_) return;
    start_said_ = true;
    Announce(start_words_);
}

void TallimoWindow::Paste() {
    const QString text = QGuiApplication::clipboard()->text();
    const char decimal = QLocale().decimalPoint() == QLatin1String(",") ? ',' : '.';
    Handle([&] { inputs_.Paste(text.toStdString(), decimal); });
}

void TallimoWindow::AskNote() {
    if (calc_.Reading != kOff) return;
    if (calc_.CurRow > calc_.LastRow) {
        // Refused, with its reason: the new row holds nothing to note yet.
        Handle([&] { inputs_.SetNote(""); });
        return;
    }
    const QString row = QString::number(calc_.CurRow + 1);
    const std::optional<QString> note =
        ask_line_(this, {"Note on row " + row, "&Note on row " + row + " (empty removes it):",
                         QString::fromStdString(calc_.RowNote[calc_.CurRow]), kNoteChars});
    if (note) Handle([&] { inputs_.SetNote(note->toStdString()); });
}

void TallimoWindow::AskRate() {
    if (calc_.Reading != kOff) return;
    QString rate = QString::fromStdString(inputs_.RatePercent());
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String(".")) rate.replace('.', point);
    const std::optional<QString> answer =
        ask_line_(this, {"Tax rate", "Tax &rate in percent:", rate, 20});
    if (!answer) return;
    // The data file writes the rate with a decimal point; the locale's own is taken too.
    QString percent = answer->trimmed();
    if (point != QLatin1String(".")) percent.replace(point, ".");
    Handle([&] { inputs_.SetRate(percent.toStdString()); });
}

void TallimoWindow::Announce(const std::string& words) {
    if (!words.empty()) announcer_->Say(QString::fromUtf8(words));
}

}  // namespace tallimo
