// The window's zoom on the screen it opens on (the offscreen platform's screen, whose size and
// scale the test's environment sets): its size, places, fonts and captions at each zoom, the
// zoom keys, the settings file that remembers the zoom, the first start's zoom from the
// desktop's font, and the places a screen reader is told.
#include "ui/zoom.h"

#include <sys/stat.h>

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include "tests/support/fake_ports.h"
#include "tests/ui/caption_ink.h"
#include "ui/announcer.h"
#include "ui/window.h"

using namespace tallimo;
using namespace tallimo::shot;

namespace {

// The client area at 100 %, in pixels at 96 dpi, and its specified place on the screen.
constexpr QSize kBaseSize(329, 273);
constexpr QPoint kBasePlace(71, 93);

QSize SizeAt(int zoom) {
    return {qRound(kBaseSize.width() * zoom / 100.0), qRound(kBaseSize.height() * zoom / 100.0)};
}

QRect Scaled(const QRect& r, int zoom) {
    const auto at = [zoom](int px) { return qRound(px * zoom / 100.0); };
    return {at(r.x()), at(r.y()), at(r.width()), at(r.height())};
}

// A window on fake ports in a program folder of its own, shown and active; its settings in the
// program folder, as a portable copy keeps them, unless a folder is given.
struct Opened {
    FakePorts Io;
    std::unique_ptr<TallimoWindow> W;

    explicit Opened(const QString& dir, const QString& settings_dir = QString()) {
        W = settings_dir.isEmpty() ? std::make_unique<TallimoWindow>(Io, dir)
                                   : std::make_unique<TallimoWindow>(Io, dir, settings_dir);
        W->show();
        QApplication::setActiveWindow(W.get());
    }
    bool Active() const { return QTest::qWaitForWindowActive(W.get()); }
    QWidget* Child(const QString& name) const { return W->findChild<QWidget*>(name); }
    QWidget* KeyTarget() const {
        QWidget* f = QApplication::focusWidget();
        return f ? f : W.get();
    }
    void Press(Qt::Key key, Qt::KeyboardModifiers mods, const QString& text = QString()) const {
        // As the desktop sends it: the key with the text it would type.
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        QApplication::sendEvent(KeyTarget(), &press);
        QApplication::sendEvent(KeyTarget(), &release);
    }
    QString Words() const { return W->findChild<Announcer*>("Announcer")->Words(); }
    // The frame the desktop draws around the window.
    QMargins Frame() const {
        const QRect outer = W->frameGeometry(), inner = W->geometry();
        return {inner.left() - outer.left(), inner.top() - outer.top(),
                outer.right() - inner.right(), outer.bottom() - inner.bottom()};
    }
};

QString SettingsPath(const QString& dir) { return dir + "/" + kSettingsFileName; }

// The settings file's text, or "<none>".
QString SettingsText(const QString& dir) {
    QFile f(SettingsPath(dir));
    if (!f.open(QIODevice::ReadOnly)) return "<none>";
    return QString::fromUtf8(f.readAll());
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool HasLine(const QString& text, const QString& line) { return text.split('\n').contains(line); }

}  // namespace

class ZoomTest : public QObject {
    Q_OBJECT

  private:
    QRect room_;      // the screen's available area
    QMargins frame_;  // the frame the platform draws around a window
    qreal ratio_ = 1;
    QString tag_;  // the screen, for the screenshots' names
    QFont desktop_font_;

    // The largest zoom up to wanted whose window, in its frame, fits in the available area.
    int LargestFit(int wanted) const {
        int zoom = wanted;
        while (zoom > kSmallestFit &&
               (SizeAt(zoom).width() + frame_.left() + frame_.right() > room_.width() ||
                SizeAt(zoom).height() + frame_.top() + frame_.bottom() > room_.height()))
            zoom -= kZoomStep;
        return zoom;
    }

    // A window opened with the zoom chosen in its settings file.
    std::unique_ptr<Opened> OpenAt(const QTemporaryDir& dir, int zoom) const {
        if (!WriteFile(SettingsPath(dir.path()), QString("zoom=%1\n").arg(zoom).toUtf8()))
            return nullptr;
        auto o = std::make_unique<Opened>(dir.path());
        if (!o->Active()) return nullptr;
        return o;
    }

  private slots:
    void initTestCase() {
        const QScreen* screen = QGuiApplication::primaryScreen();
        room_ = screen->availableGeometry();
        ratio_ = screen->devicePixelRatio();
        tag_ = QString("%1x%2-scale%3")
                   .arg(qRound(screen->geometry().width() * ratio_))
                   .arg(qRound(screen->geometry().height() * ratio_))
                   .arg(ratio_);
        desktop_font_ = QApplication::font();
        // The layout's pixels are the twips at 96 dpi times the zoom.
        QCOMPARE(screen->logicalDotsPerInch(), 96.0);
        QTemporaryDir dir;
        Opened probe(dir.path());
        QVERIFY(probe.Active());
        frame_ = probe.Frame();
        qInfo("screen %s: available %d,%d %dx%d logical pixels, frame %d %d %d %d",
              qPrintable(tag_), room_.x(), room_.y(), room_.width(), room_.height(), frame_.left(),
              frame_.top(), frame_.right(), frame_.bottom());
    }

    void cleanup() { QApplication::setFont(desktop_font_); }

    // At every zoom the window's frame lies wholly in the screen's available area: at the zoom
    // chosen where it fits, else at the largest step that fits, which only the settings file
    // tells, beside the zoom chosen; at its specified place where it fits there, else moved
    // just enough, up to the far edge of the area.
    void opensWhollyOnTheScreenAtEveryZoom() {
        for (int zoom = kSmallestZoom; zoom <= kLargestZoom; zoom += kZoomStep) {
            QTemporaryDir dir;
            const auto o = OpenAt(dir, zoom);
            QVERIFY(o);
            const QString where = QString("zoom %1").arg(zoom);
            const int shown = LargestFit(zoom);
            QVERIFY2(room_.contains(o->W->frameGeometry()),
                     qPrintable(QString("%1: frame %2,%3 %4x%5")
                                    .arg(where)
                                    .arg(o->W->frameGeometry().x())
                                    .arg(o->W->frameGeometry().y())
                                    .arg(o->W->frameGeometry().width())
                                    .arg(o->W->frameGeometry().height())));
            QCOMPARE(o->W->WantedZoom(), zoom);
            QCOMPARE(o->W->Zoom(), shown);
            QCOMPARE(o->W->size(), SizeAt(shown));
            QCOMPARE(o->W->minimumSize(), SizeAt(shown));
            QCOMPARE(o->W->maximumSize(), SizeAt(shown));
            const QRect wanted_frame =
                QRect(room_.topLeft() + kBasePlace, SizeAt(shown)).marginsAdded(frame_);
            const QRect frame = o->W->frameGeometry();
            if (wanted_frame.left() >= room_.left() && wanted_frame.right() <= room_.right()) {
                QCOMPARE(frame.left(), wanted_frame.left());
            } else {
                QVERIFY2(frame.right() == room_.right() || frame.left() == room_.left(),
                         qPrintable(where));
            }
            if (wanted_frame.top() >= room_.top() && wanted_frame.bottom() <= room_.bottom()) {
                QCOMPARE(frame.top(), wanted_frame.top());
            } else {
                QVERIFY2(frame.bottom() == room_.bottom() || frame.top() == room_.top(),
                         qPrintable(where));
            }
            const QString settings = SettingsText(dir.path());
            QVERIFY2(HasLine(settings, QString("zoom=%1").arg(zoom)), qPrintable(settings));
            QCOMPARE(HasLine(settings, QString("shown=%1").arg(shown)), shown < zoom);
            QVERIFY2(shown < zoom || !settings.contains("shown="), qPrintable(settings));
            qInfo("zoom %d: shown at %d, %dx%d at %d,%d", zoom, shown, o->W->width(),
                  o->W->height(), o->W->x(), o->W->y());
        }
    }

    // Every label, key, guide line, the focus holder and the announcer are where 100 % puts
    // them, times the zoom; labels, keys and lines inside the window; fonts, frame lines and
    // the lines' dots as much larger.
    void everyControlScalesWithTheZoom() {
        if (LargestFit(kSmallestZoom) < kSmallestZoom) QSKIP("the screen holds no window at 100 %");
        QTemporaryDir base_dir;
        const auto base = OpenAt(base_dir, kSmallestZoom);
        QVERIFY(base);
        const QList<QWidget*> controls =
            base->W->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(controls.size() >= 16 + 26 + 2 + 2);
        for (int zoom : {200, 300}) {
            if (LargestFit(zoom) != zoom) {
                qInfo("zoom %d: not shown on this screen", zoom);
                continue;
            }
            QTemporaryDir dir;
            const auto o = OpenAt(dir, zoom);
            QVERIFY(o);
            for (QWidget* b : controls) {
                const QString name = b->objectName();
                QWidget* w = o->Child(name);
                QVERIFY2(w, qPrintable(name));
                const QString where = QString("%1 at %2").arg(name).arg(zoom);
                const bool line = name.startsWith("Line");
                const QRect want = Scaled(b->geometry(), zoom);
                if (line) {
                    // As wide as the zoom makes a pixel, and as long as the rows and the total.
                    QCOMPARE(w->x(), want.x());
                    QCOMPARE(w->y(), want.y());
                    QCOMPARE(w->width(), zoom / 100);
                    QVERIFY2(std::abs(w->height() - want.height()) <= zoom / 100,
                             qPrintable(where));
                } else {
                    QCOMPARE(w->geometry(), want);
                }
                if (name != "VScroll" && name != "Announcer")
                    QVERIFY2(o->W->rect().contains(w->geometry()), qPrintable(where));
                if (auto* label = qobject_cast<QLabel*>(w))
                    QCOMPARE(label->lineWidth(), zoom / 100);
                // The size times the zoom, or within two pixels of it where hinting would make
                // the character cell narrower or wider than the zoom makes it.
                const qreal exact = b->font().pointSizeF() * zoom / 100;
                QVERIFY2(
                    std::abs(w->font().pointSizeF() - exact) <= 1.5,
                    qPrintable(QString("%1: %2 points").arg(where).arg(w->font().pointSizeF())));
                const auto cell = [](const QWidget* x) {
                    return QFontMetrics(x->font()).horizontalAdvance('0');
                };
                QVERIFY2(
                    cell(w) == qRound(cell(b) * zoom / 100.0),
                    qPrintable(
                        QString("%1: cell %2, %3 at 100 %").arg(where).arg(cell(w)).arg(cell(b))));
                QCOMPARE(w->font().bold(), b->font().bold());
            }
            // The focus holder still reaches only a corner into the window.
            const QRect covered = o->Child("VScroll")->geometry() & o->W->rect();
            QVERIFY(!covered.isEmpty());
            QVERIFY(covered.width() <= zoom / 100 && covered.height() <= 9 * zoom / 100);
        }
    }

    // The widest captions are drawn whole at 200 % and 300 %: each one's ink covers what it
    // covers at 100 %, times the zoom, and every label's frame line lies on its place. The
    // screenshots stay in the build folder for a person to look at.
    void captionsAreWholeAtEveryZoom() {
        if (LargestFit(kSmallestZoom) < kSmallestZoom) QSKIP("the screen holds no window at 100 %");
        struct Shot {
            QImage Image;
            std::map<QString, QRect> Places;  // device pixels
            std::map<QString, int> Frames;    // the frame line's width, device pixels
            QColor Line;
        };
        std::map<int, Shot> shots;
        for (int zoom : {100, 200, 300}) {
            if (LargestFit(zoom) != zoom) continue;
            QTemporaryDir dir;
            const auto o = OpenAt(dir, zoom);
            QVERIFY(o);
            ShowWidestCaptions(o->W->Calculator());
            Shot& s = shots[zoom];
            s.Image = o->W->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QString path =
                QDir::current().filePath(QString("zoom-%1-%2.png").arg(tag_).arg(zoom));
            QVERIFY(s.Image.save(path));
            qInfo("screenshot at %d %%: %s", zoom, qPrintable(path));
            s.Line = o->W->palette().color(QPalette::Active, QPalette::Highlight);
            for (QWidget* w : o->W->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                s.Places[w->objectName()] = DeviceRect(w->geometry(), ratio_);
                if (auto* label = qobject_cast<QLabel*>(w))
                    s.Frames[w->objectName()] = qCeil(label->lineWidth() * ratio_);
            }
        }
        QVERIFY(shots.count(100));
        const auto ink = [&](const Shot& s, const QString& name) {
            const QRect place = s.Places.at(name);
            const bool key = name.startsWith("Btn");
            const int frame = key ? 2 : s.Frames.at(name);
            const QRect inside = place.adjusted(frame, frame, -frame, -frame);
            return FindInk(s.Image, inside, place, LineColumns(s.Image, inside, s.Line));
        };
        for (const auto& [zoom, shot] : shots) {
            for (const auto& [name, place] : shot.Places) {
                const bool key = name.startsWith("Btn");
                if (!key && !shot.Frames.count(name)) continue;  // lines, focus holder, announcer
                const QString where = QString("%1 at %2").arg(name).arg(zoom);
                if (!key) {
                    // The frame's outer edges on the label's place.
                    const Edges e = FindFrame(shot.Image, place);
                    QVERIFY2(e.Left == place.left() && e.Top == place.top() &&
                                 e.Right == place.right() && e.Bottom == place.bottom(),
                             qPrintable(QString("%1: frame %2,%3..%4,%5")
                                            .arg(where)
                                            .arg(e.Left)
                                            .arg(e.Top)
                                            .arg(e.Right)
                                            .arg(e.Bottom)));
                }
                const Ink base = ink(shots.at(100), name);
                if (base.Box.isEmpty()) continue;  // a label with nothing to show
                // Glyphs are drawn anew at each size: an edge may land a pixel off for each
                // 100 %; a glyph cut by the frame loses more than that. Digits keep apart in
                // their cells; the stems of letters may join or part.
                const QString change = CaptionChange(base, ink(shot, name), zoom / 100.0,
                                                     1 + zoom / 100, !key && name != "TotalWin0");
                QVERIFY2(change.isEmpty(), qPrintable(where + ": " + change));
            }
        }
    }

    // Line2 falls between the sixth and seventh digit cell from the right end of an answer,
    // Line1 between the ninth and tenth, at every step of the zoom, drawn in the gap between
    // two glyphs, never through one.
    void guideLinesStayBetweenTheSameDigitCells() {
        int measured = 0;
        for (int zoom = kSmallestZoom; zoom <= kLargestZoom; zoom += kZoomStep) {
            if (LargestFit(zoom) != zoom) continue;
            QTemporaryDir dir;
            const auto o = OpenAt(dir, zoom);
            QVERIFY(o);
            ShowWidestCaptions(o->W->Calculator());
            const QImage img = o->W->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const auto* answer = qobject_cast<QLabel*>(o->Child("AnsWin2"));  // sixteen zeros
            const int frame = qCeil(answer->lineWidth() * ratio_);
            const QRect place = DeviceRect(answer->geometry(), ratio_);
            const QRect inside = place.adjusted(frame, frame, -frame, -frame);
            const QColor line = o->W->palette().color(QPalette::Active, QPalette::Highlight);
            const std::vector<int> columns = LineColumns(img, inside, line);
            const QString wrong = GuideLinesMisplaced(columns, FindInk(img, inside, place, columns),
                                                      o->Child("Line1")->x() * ratio_,
                                                      o->Child("Line2")->x() * ratio_);
            QVERIFY2(wrong.isEmpty(), qPrintable(QString("at %1: %2").arg(zoom).arg(wrong)));
            ++measured;
        }
        if (measured == 0) QSKIP("the screen holds no window at 100 % or more");
    }

    // Ctrl+plus (also Ctrl+= and the number pad's plus), Ctrl+minus (also the number pad's)
    // and Ctrl+0 step the zoom by real key events, within 100..300 and what the screen holds,
    // keep the window on the screen and tell a screen reader; none of them, nor any other
    // Ctrl+digit, types into the line.
    void theZoomKeysStepTheZoomAndNeverType() {
        QTemporaryDir dir;
        Opened o(dir.path());
        QVERIFY(o.Active());
        QTest::keyClicks(o.KeyTarget(), "12");
        const QString line = o.Child("EqaWin0")->property("text").toString();
        QCOMPARE(line, QString(" 12=="));
        const int largest = LargestFit(kLargestZoom);
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        const Qt::KeyboardModifiers pad = Qt::ControlModifier | Qt::KeypadModifier;
        struct {
            Qt::Key Key;
            Qt::KeyboardModifiers Mods;
            const char* Text;
            int Want;
        } cases[] = {
            {Qt::Key_Plus, ctrl | Qt::ShiftModifier, "+", 125},
            {Qt::Key_Equal, ctrl, "=", 150},
            {Qt::Key_Plus, pad, "+", 175},
            {Qt::Key_Minus, ctrl, "-", 150},
            {Qt::Key_Minus, pad, "-", 125},
            {Qt::Key_0, ctrl, "0", 100},
            {Qt::Key_Minus, ctrl, "-", 100},  // the smallest
            {Qt::Key_Plus, ctrl, "+", 125},
            {Qt::Key_Plus, ctrl, "+", 150},
            {Qt::Key_Plus, ctrl, "+", 175},
            {Qt::Key_Plus, ctrl, "+", 200},
            {Qt::Key_Plus, ctrl, "+", 225},
            {Qt::Key_Plus, ctrl, "+", 250},
            {Qt::Key_Plus, ctrl, "+", 275},
            {Qt::Key_Plus, ctrl, "+", 300},
            {Qt::Key_Plus, ctrl, "+", 300},  // the largest
            {Qt::Key_0, pad, "0", 100},
        };
        for (const auto& k : cases) {
            o.Press(k.Key, k.Mods, k.Text);
            // Never larger than the screen holds: a step beyond it is refused.
            const int want = std::min(k.Want, largest);
            const QString where = QString("%1 (%2) to %3").arg(k.Text).arg(int(k.Mods)).arg(want);
            QCOMPARE(o.W->Zoom(), want);
            QCOMPARE(o.W->size(), SizeAt(want));
            QVERIFY2(room_.contains(o.W->frameGeometry()), qPrintable(where));
            QVERIFY2(o.Words().startsWith(QString("Zoom %1 %").arg(want)),
                     qPrintable(where + ": " + o.Words()));
        }
        for (int digit = 0; digit <= 9; ++digit) {
            o.Press(Qt::Key(Qt::Key_0 + digit), Qt::ControlModifier, QString::number(digit));
            QTest::keyClick(o.KeyTarget(), Qt::Key(Qt::Key_0 + digit), Qt::ControlModifier);
        }
        QCOMPARE(o.Child("EqaWin0")->property("text").toString(), line);
        QCOMPARE(o.W->Calculator().EqaLen, 2);
        QVERIFY(o.Io.Samples.empty());  // nothing was refused either
    }

    // The zoom chosen is written to the settings file at once, whole, with the user's own lines
    // kept, and the next start opens at it.
    void theZoomSurvivesARestart() {
        QTemporaryDir dir;
        QVERIFY(WriteFile(SettingsPath(dir.path()), "# my own note\ncolour=blue\nzoom=125\n"));
        auto o = std::make_unique<Opened>(dir.path());
        QVERIFY(o->Active());
        QCOMPARE(o->W->WantedZoom(), 125);
        o->Press(Qt::Key_0, Qt::ControlModifier, "0");
        QString settings = SettingsText(dir.path());
        for (const char* line : {"zoom=100", "# my own note", "colour=blue"})
            QVERIFY2(HasLine(settings, line), qPrintable(settings));
        QVERIFY2(!settings.contains("zoom=125"), qPrintable(settings));
        o.reset();
        o = std::make_unique<Opened>(dir.path());
        QVERIFY(o->Active());
        QCOMPARE(o->W->WantedZoom(), 100);
        if (LargestFit(150) == 150) {
            o->Press(Qt::Key_Plus, Qt::ControlModifier, "+");
            o->Press(Qt::Key_Plus, Qt::ControlModifier, "+");
            QCOMPARE(o->W->Zoom(), 150);
            QVERIFY2(HasLine(SettingsText(dir.path()), "zoom=150"),
                     qPrintable(SettingsText(dir.path())));
            o.reset();
            o = std::make_unique<Opened>(dir.path());
            QVERIFY(o->Active());
            QCOMPARE(o->W->WantedZoom(), 150);
            QCOMPARE(o->W->Zoom(), 150);
            QCOMPARE(o->W->size(), SizeAt(150));
        }
        // Written whole under its name: no temporary file left beside it.
        const QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::System);
        for (const QString& name : names)
            QVERIFY2(!name.contains(".saving"), qPrintable(names.join(", ")));
    }

    // Until a zoom is chosen the window follows the desktop's font size: the application font's
    // points against 10, to the nearest step within 100..300, and writes nothing for it.
    void aFirstStartFollowsTheDesktopFont() {
        struct {
            qreal Points;
            int PixelSize;  // a font given in pixels instead, at 96 dpi
            int Want;
        } cases[] = {
            {20, 0, 200}, {10, 0, 100}, {9, 0, 100},  {12, 0, 125}, {14, 0, 150}, {16, 0, 150},
            {17, 0, 175}, {30, 0, 300}, {40, 0, 300}, {6, 0, 100},  {0, 27, 200},  // 20.25 points
        };
        for (const auto& k : cases) {
            QFont font = desktop_font_;
            if (k.PixelSize > 0) {
                font.setPixelSize(k.PixelSize);
            } else {
                font.setPointSizeF(k.Points);
            }
            QApplication::setFont(font);
            QTemporaryDir dir;
            Opened o(dir.path());
            QVERIFY(o.Active());
            const QString where = QString("%1 points, %2 pixels").arg(k.Points).arg(k.PixelSize);
            QVERIFY2(o.W->WantedZoom() == k.Want, qPrintable(where));
            QVERIFY2(o.W->Zoom() == LargestFit(k.Want), qPrintable(where));
            // The window's own fonts follow the zoom, not the desktop's font: an answer's cell is
            // 8 pixels at 100 %.
            QCOMPARE(QFontMetrics(o.Child("AnsWin0")->font()).horizontalAdvance('0'),
                     qRound(8 * o.W->Zoom() / 100.0));
            if (o.W->Zoom() == k.Want) QCOMPARE(SettingsText(dir.path()), QString("<none>"));
        }
        // A zoom chosen once wins over the desktop's font.
        QFont large = desktop_font_;
        large.setPointSizeF(20);
        QApplication::setFont(large);
        QTemporaryDir dir;
        const auto o = OpenAt(dir, 125);
        QVERIFY(o);
        QCOMPARE(o->W->WantedZoom(), 125);
    }

    // The settings file is read as any file the program opens: only a plain file, within a
    // bound, through a link to the file it leads to; what cannot be read is never written over,
    // and a write that fails says why on standard error. The window zooms all the same.
    void theSettingsFileIsReadAsAnyFile() {
        // A 20-point desktop font: a first start asks for 200 %, and Ctrl+0 writes 100 %.
        QFont large = desktop_font_;
        large.setPointSizeF(20);
        QApplication::setFont(large);
        QTemporaryDir elsewhere;
        struct Case {
            const char* Name;
            std::function<bool(const QString& file)> Make;
            const char* ReadWarning;  // a pattern, or null for none
            int Want;
            const char* WriteWarning;
            std::function<bool(const QString& file)> After;
        };
        const auto text_is = [](const char* want) {
            return [want](const QString& file) {
                QFile f(file);
                return f.open(QIODevice::ReadOnly) && f.readAll() == QByteArray(want);
            };
        };
        const auto holds = [](const char* line) {
            return [line](const QString& file) {
                QFile f(file);
                return f.open(QIODevice::ReadOnly) && HasLine(QString::fromUtf8(f.readAll()), line);
            };
        };
        const QString target = elsewhere.path() + "/kept.conf";
        const Case cases[] = {
            {"a FIFO",
             [](const QString& f) { return ::mkfifo(f.toLocal8Bit().constData(), 0600) == 0; },
             "it is not a plain file", 200, "it is not a plain file",
             [](const QString& f) {
                 struct stat st {};
                 return ::lstat(f.toLocal8Bit().constData(), &st) == 0 && S_ISFIFO(st.st_mode);
             }},
            {"a folder", [](const QString& f) { return QDir().mkdir(f); }, "it is not a plain file",
             200, "it is not a plain file", [](const QString& f) { return QFileInfo(f).isDir(); }},
            {"a link leading nowhere", [](const QString& f) { return QFile::link(f + ".gone", f); },
             "it is not a plain file", 200, "it is not a plain file",
             [](const QString& f) {
                 return QFileInfo(f).isSymLink() && !QFile::exists(f + ".gone");
             }},
            {"a huge file",
             [](const QString& f) {
                 QFile file(f);
                 return file.open(QIODevice::WriteOnly) && file.write("zoom=125\n") == 9 &&
                        file.resize(qint64(1) << 30);
             },
             "it is longer than 64 KiB", 200, "it is longer than 64 KiB",
             [](const QString& f) { return QFileInfo(f).size() == (qint64(1) << 30); }},
            {"a link to a file elsewhere",
             [target](const QString& f) {
                 return WriteFile(target, "zoom=125\n") && QFile::link(target, f);
             },
             nullptr, 125, nullptr,
             [target, holds](const QString& f) {
                 return QFileInfo(f).isSymLink() && holds("zoom=100")(target);
             }},
            {"a read-only file",
             [](const QString& f) {
                 return WriteFile(f, "zoom=125\n") &&
                        QFile::setPermissions(f, QFile::ReadOwner | QFile::ReadGroup);
             },
             nullptr, 125, "the file is read-only", text_is("zoom=125\n")},
            {"no number", [](const QString& f) { return WriteFile(f, "zoom=abc\nzoom=\n"); },
             nullptr, 200, nullptr, holds("zoom=100")},
            {"too large", [](const QString& f) { return WriteFile(f, "zoom=1000\n"); }, nullptr,
             300, nullptr, holds("zoom=100")},
            {"off the steps", [](const QString& f) { return WriteFile(f, " zoom = 130 \r\n"); },
             nullptr, 125, nullptr, holds("zoom=100")},
            // Ctrl+0 changes nothing here and writes nothing; only a window that opened at a
            // smaller zoom than the screen holds has written the file anew, with zoom 100.
            {"too small", [](const QString& f) { return WriteFile(f, "zoom=10\n"); }, nullptr, 100,
             nullptr,
             [text_is, holds](const QString& f) {
                 return text_is("zoom=10\n")(f) || (holds("zoom=100")(f) && holds("shown=75")(f));
             }},
        };
        for (const Case& k : cases) {
            QTemporaryDir dir;
            const QString file = SettingsPath(dir.path());
            QVERIFY2(k.Make(file), k.Name);
            const QString path = QRegularExpression::escape(file);
            if (k.ReadWarning) {
                QTest::ignoreMessage(QtWarningMsg,
                                     QRegularExpression("not read from " + path + ": " +
                                                        QRegularExpression::escape(k.ReadWarning)));
            }
            if (k.WriteWarning) {
                QTest::ignoreMessage(
                    QtWarningMsg, QRegularExpression("not saved in " + path + ": " +
                                                     QRegularExpression::escape(k.WriteWarning)));
            }
            Opened o(dir.path());
            QVERIFY2(o.Active(), k.Name);
            QVERIFY2(o.W->WantedZoom() == k.Want,
                     qPrintable(QString("%1: %2").arg(k.Name).arg(o.W->WantedZoom())));
            o.Press(Qt::Key_0, Qt::ControlModifier, "0");
            QVERIFY2(o.W->WantedZoom() == 100, k.Name);
            QVERIFY2(o.W->Zoom() == LargestFit(100), k.Name);
            QVERIFY2(k.After(file), k.Name);
        }
    }

    // A settings folder that is not there yet is made on the first write, readable by its
    // owner alone; one that cannot be made is reported with the system's reason.
    void theSettingsFolderIsMadeWhenFirstNeeded() {
        QFont large = desktop_font_;
        large.setPointSizeF(20);
        QApplication::setFont(large);
        QTemporaryDir program, config;
        const QString folder = config.path() + "/new/tallimo";
        {
            Opened o(program.path(), folder);
            QVERIFY(o.Active());
            QCOMPARE(o.W->WantedZoom(), 200);
            o.Press(Qt::Key_0, Qt::ControlModifier, "0");
            QVERIFY2(HasLine(SettingsText(folder), "zoom=100"), qPrintable(SettingsText(folder)));
            QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                     QFile::Permissions());
            QVERIFY(!QFile::exists(SettingsPath(program.path())));
        }
        // The folder's place taken by a plain file once the window is open (where the screen
        // holds less than 200 %, the window has said so in the folder by then).
        const QString blocked = config.path() + "/blocked/tallimo";
        Opened o(program.path(), blocked);
        QVERIFY(o.Active());
        QVERIFY(QDir(config.path() + "/blocked").removeRecursively());
        QVERIFY(WriteFile(config.path() + "/blocked", "not a folder"));
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("not saved in .*/blocked/tallimo/tallimo.conf: " +
                                             QRegularExpression::escape(std::strerror(ENOTDIR))));
        o.Press(Qt::Key_0, Qt::ControlModifier, "0");
        QCOMPARE(o.W->WantedZoom(), 100);
    }

    // What a screen reader is told of every control's place is where it is drawn, at every
    // zoom: the accessible rectangles are the widgets' on the screen, and the line's caret
    // lies in the current row's equation, one cell of the zoomed face wide.
    void aScreenReaderIsToldWhereThingsAreDrawn() {
        int measured = 0;
        for (int zoom : {100, 200, 300}) {
            if (LargestFit(zoom) != zoom) continue;
            QTemporaryDir dir;
            const auto o = OpenAt(dir, zoom);
            QVERIFY(o);
            QTest::keyClicks(o->KeyTarget(), "12+3");
            QAccessibleInterface* window = QAccessible::queryAccessibleInterface(o->W.get());
            QVERIFY(window);
            QCOMPARE(window->rect(), o->W->geometry());
            for (QWidget* w : o->W->findChildren<QWidget*>()) {
                if (!w->isVisible()) continue;
                QAccessibleInterface* node = QAccessible::queryAccessibleInterface(w);
                if (!node) continue;
                const QRect drawn(w->mapToGlobal(QPoint(0, 0)), w->size());
                QVERIFY2(node->rect() == drawn,
                         qPrintable(QString("%1 at %2").arg(w->objectName()).arg(zoom)));
            }
            QAccessibleInterface* holder =
                QAccessible::queryAccessibleInterface(o->Child("VScroll"));
            QVERIFY(holder && holder->textInterface());
            const QRect row(o->Child("EqaWin0")->mapToGlobal(QPoint(0, 0)),
                            o->Child("EqaWin0")->size());
            for (int offset = 0; offset < 4; ++offset) {
                const QRect caret = holder->textInterface()->characterRect(offset);
                QVERIFY2(row.contains(caret),
                         qPrintable(QString("offset %1 at %2").arg(offset).arg(zoom)));
                // Eight pixels a cell at 100 %.
                QVERIFY2(std::abs(caret.width() - 8 * zoom / 100) <= zoom / 100,
                         qPrintable(QString("caret %1 wide at %2").arg(caret.width()).arg(zoom)));
            }
            ++measured;
        }
        if (measured == 0) QSKIP("the screen holds no window at 100 % or more");
    }
};

QTEST_MAIN(ZoomTest)
#include "zoom_test.moc"
