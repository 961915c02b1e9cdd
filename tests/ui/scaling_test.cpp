// The window at the desktop scales 1.25, 1.5 and 2 against scale 1: screenshots of the longest
// captions, compared for the places of the labels, clipped captions, the guide lines' place
// among the digit cells, and a sharp icon.
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "tests/ui/shown_window.h"
#include "ui/icon.h"

using tallimo::ShownWindow;

namespace {

// The scale a screenshot was taken at is read at application start, so each one is taken by
// this program run again with the scale in its environment and this variable naming the file.
const char kShotVariable[] = "TALLIMO_SCREENSHOT";

const double kScales[] = {1.25, 1.5, 2};

// The widest captions each label can show, and sixteen zeros whose cells the guide lines divide.
void ShowWidestCaptions(tallimo::Calc& c) {
    c.EqaWin[0] = " 1234567890123456789=";
    c.AnsWin[0] = "-999999999999.99";
    c.EqaWin[1] = " 88888888888888888888";
    c.AnsWin[1] = "-999999999999   ";
    c.EqaWin[2] = " 1234567890123456789#";
    c.AnsWin[2] = "0000000000000000";
    c.EqaWin[3] = " (1+2)*3/4-5";
    c.AnsWin[3] = "0.05";
    c.TotalWin = "999999999999.99";
    c.TotalWin0 = "Subtotal      ";
    c.Io.PumpEvents();
}

QString ShotPath(double scale, const char* what) {
    return QDir::current().filePath(QString("%1-%2.png").arg(what).arg(scale));
}

// The child's work: the window and its icon at the scale of this process, written as PNGs.
int TakeScreenshot(int argc, char** argv, const QString& scale) {
    QApplication app(argc, argv);
    ShownWindow s;
    if (!s.Active()) return 2;
    ShowWidestCaptions(s.W->Calculator());
    const qreal ratio = s.W->devicePixelRatioF();
    const QPixmap icon = s.W->windowIcon().pixmap(QSize(32, 32), ratio);
    const bool saved = s.W->grab().toImage().save(ShotPath(scale.toDouble(), "window")) &&
                       icon.toImage().save(ShotPath(scale.toDouble(), "icon"));
    return saved ? 0 : 3;
}

QRect DeviceRect(const QRect& r, double scale) {
    const int left = qRound(r.x() * scale), top = qRound(r.y() * scale);
    return QRect(left, top, qRound((r.x() + r.width()) * scale) - left,
                 qRound((r.y() + r.height()) * scale) - top);
}

bool Dark(QRgb px) { return qGray(px) < 96; }

// The four edges of a control's frame line found in the screenshot near where the scale puts
// them: the first dark pixel inwards from a little outside, on the control's middle lines.
struct Edges {
    int Left = -1, Right = -1, Top = -1, Bottom = -1;
};
Edges FindFrame(const QImage& img, const QRect& expected) {
    Edges e;
    const int mid_y = expected.center().y(), mid_x = expected.center().x();
    for (int x = expected.left() - 2; x <= expected.left() + 2 && e.Left < 0; ++x)
        if (Dark(img.pixel(x, mid_y))) e.Left = x;
    for (int x = expected.right() + 2; x >= expected.right() - 2 && e.Right < 0; --x)
        if (x < img.width() && Dark(img.pixel(x, mid_y))) e.Right = x;
    for (int y = expected.top() - 2; y <= expected.top() + 2 && e.Top < 0; ++y)
        if (Dark(img.pixel(mid_x, y))) e.Top = y;
    for (int y = expected.bottom() + 2; y >= expected.bottom() - 2 && e.Bottom < 0; --y)
        if (y < img.height() && Dark(img.pixel(mid_x, y))) e.Bottom = y;
    return e;
}

// The caption's ink inside a frame: the dark pixels of the area within the frame line, without
// the columns a guide line covers. Runs are the groups of touching ink columns, one a glyph
// for digits.
struct Ink {
    QRect Box;                              // relative to the control's top-left corner
    std::vector<std::pair<int, int>> Runs;  // first and last column, absolute
};
Ink FindInk(const QImage& img, const QRect& inside, const QRect& control,
            const std::vector<int>& skip_columns) {
    Ink ink;
    int run_start = -1;
    for (int x = inside.left(); x <= inside.right() + 1; ++x) {
        bool dark = false;
        const bool skipped =
            std::find(skip_columns.begin(), skip_columns.end(), x) != skip_columns.end();
        for (int y = inside.top(); x <= inside.right() && !skipped && y <= inside.bottom(); ++y) {
            if (!Dark(img.pixel(x, y))) continue;
            dark = true;
            ink.Box |= QRect(x - control.x(), y - control.y(), 1, 1);
        }
        // A guide line ends a run: a line drawn through a glyph cuts it in two.
        if (dark && run_start < 0) run_start = x;
        if (!dark && run_start >= 0) {
            ink.Runs.emplace_back(run_start, x - 1);
            run_start = -1;
        }
    }
    return ink;
}

// Device columns where the guide line of this colour runs through the given area.
std::vector<int> LineColumns(const QImage& img, const QRect& area, const QColor& line) {
    std::vector<int> columns;
    for (int x = area.left(); x <= area.right(); ++x) {
        int on = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) on += img.pixelColor(x, y) == line;
        if (on * 4 >= area.height()) columns.push_back(x);
    }
    return columns;
}

}  // namespace

class ScalingTest : public QObject {
    Q_OBJECT

  private:
    // The window at scale 1 in this process, for the places of its controls in logical pixels.
    std::unique_ptr<ShownWindow> ref_;
    std::map<double, QImage> shots_;
    std::map<double, QImage> icons_;
    QStringList labels_, buttons_;

    QRect Place(const QString& name) const { return ref_->Child(name)->geometry(); }
    // The area inside a label's frame line at a scale.
    QRect Inside(const QString& name, double scale) const {
        const int frame = static_cast<int>(std::ceil(scale));
        return DeviceRect(Place(name), scale).adjusted(frame, frame, -frame, -frame);
    }
    std::vector<int> GuideColumns(double scale, const QString& label) const {
        const QColor line = ref_->W->palette().color(QPalette::Active, QPalette::Highlight);
        return LineColumns(shots_.at(scale), Inside(label, scale), line);
    }
    Ink CaptionInk(double scale, const QString& name) const {
        const QRect device = DeviceRect(Place(name), scale);
        const QRect inside =
            name.startsWith("Btn") ? device.adjusted(2, 2, -2, -2) : Inside(name, scale);
        return FindInk(shots_.at(scale), inside, device, GuideColumns(scale, name));
    }

  private slots:
    void initTestCase() {
        ref_ = std::make_unique<ShownWindow>();
        QVERIFY(ref_->Active());
        ShowWidestCaptions(ref_->W->Calculator());
        qInfo("measured face: %s", qPrintable(QFontInfo(ref_->Child("AnsWin0")->font()).family()));
        // The window's own labels: the notification's text inside the announcer is out of sight.
        for (QLabel* l : ref_->W->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
            labels_ << l->objectName();
        for (QPushButton* b : ref_->W->findChildren<QPushButton*>()) buttons_ << b->objectName();
        for (double scale : {1.0, 1.25, 1.5, 2.0}) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QT_SCALE_FACTOR", QString::number(scale));
            env.insert("QT_QPA_PLATFORM", "offscreen");
            env.insert(kShotVariable, QString::number(scale));
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForFinished(30000));
            QCOMPARE(child.exitCode(), 0);
            shots_[scale] = QImage(ShotPath(scale, "window")).convertToFormat(QImage::Format_RGB32);
            icons_[scale] = QImage(ShotPath(scale, "icon"));
            QVERIFY(!shots_[scale].isNull());
            qInfo("screenshot at %.2f: %s", scale, qPrintable(ShotPath(scale, "window")));
        }
    }
    void cleanupTestCase() { ref_.reset(); }

    void theWindowKeepsItsProportions() {
        const QSize base = shots_.at(1).size();
        QCOMPARE(base, ref_->W->size());
        for (double scale : kScales) {
            const QSize size = shots_.at(scale).size();
            QVERIFY2(
                std::abs(size.width() - base.width() * scale) <= 1 &&
                    std::abs(size.height() - base.height() * scale) <= 1,
                qPrintable(QString("%1: %2x%3").arg(scale).arg(size.width()).arg(size.height())));
        }
    }

    // Every label's frame line lies where scale 1 puts it, times the scale, within a pixel.
    void labelsKeepTheirPlaces() {
        for (const QString& name : labels_) {
            const Edges base = FindFrame(shots_.at(1), Place(name));
            QVERIFY2(base.Left >= 0 && base.Right >= 0 && base.Top >= 0 && base.Bottom >= 0,
                     qPrintable(name));
            for (double scale : kScales) {
                const Edges e = FindFrame(shots_.at(scale), DeviceRect(Place(name), scale));
                const QString where = QString("%1 at %2").arg(name).arg(scale);
                // The frame's outer edges: the far side of the right and bottom lines.
                const int line = static_cast<int>(std::ceil(scale)) - 1;
                QVERIFY2(std::abs(e.Left - base.Left * scale) <= 1, qPrintable(where));
                QVERIFY2(std::abs(e.Top - base.Top * scale) <= 1, qPrintable(where));
                QVERIFY2(std::abs(e.Right - line - base.Right * scale) <= 1, qPrintable(where));
                QVERIFY2(std::abs(e.Bottom - line - base.Bottom * scale) <= 1, qPrintable(where));
            }
        }
    }

    // A caption is whole when its ink covers what scale 1 covers, times the scale: a clipped
    // glyph or a caption pushed against the frame shows as a box that is cut or moved.
    void noCaptionIsClipped() {
        for (const QString& name : labels_ + buttons_) {
            const Ink base = CaptionInk(1, name);
            if (base.Box.isEmpty()) continue;  // a label with nothing to show
            for (double scale : kScales) {
                const Ink ink = CaptionInk(scale, name);
                const QRect want(
                    QPoint(qRound(base.Box.left() * scale), qRound(base.Box.top() * scale)),
                    QPoint(qRound((base.Box.right() + 1) * scale) - 1,
                           qRound((base.Box.bottom() + 1) * scale) - 1));
                // Glyphs are drawn anew at each size, so an edge may land two pixels off; a
                // glyph cut by the frame loses more than that.
                const int slack = 2;
                const QString where =
                    QString("%1 at %2: ink %3,%4..%5,%6, at scale 1 times the scale %7,%8..%9,%10")
                        .arg(name)
                        .arg(scale)
                        .arg(ink.Box.left())
                        .arg(ink.Box.top())
                        .arg(ink.Box.right())
                        .arg(ink.Box.bottom())
                        .arg(want.left())
                        .arg(want.top())
                        .arg(want.right())
                        .arg(want.bottom());
                QVERIFY2(std::abs(ink.Box.left() - want.left()) <= slack &&
                             std::abs(ink.Box.right() - want.right()) <= slack &&
                             std::abs(ink.Box.top() - want.top()) <= slack &&
                             std::abs(ink.Box.bottom() - want.bottom()) <= slack,
                         qPrintable(where));
                // The same glyphs, none of them lost or cut in two. Digits keep apart in their
                // cells at every scale; the stems of letters may join or part.
                if (name.startsWith("Btn") || name == "TotalWin0") continue;
                QVERIFY2(ink.Runs.size() == base.Runs.size(),
                         qPrintable(QString("%1: %2 runs of ink, %3 at scale 1")
                                        .arg(where)
                                        .arg(ink.Runs.size())
                                        .arg(base.Runs.size())));
            }
        }
    }

    // Line2 falls between the sixth and seventh cell from the right end of an answer, Line1
    // between the ninth and tenth, at every scale, and the line is drawn in the gap between
    // two glyphs, never through one.
    void guideLinesStayBetweenTheSameDigitCells() {
        const QString label = "AnsWin2";  // sixteen zeros
        for (double scale : {1.0, 1.25, 1.5, 2.0}) {
            const std::vector<int> lines = GuideColumns(scale, label);
            const Ink ink = CaptionInk(scale, label);
            const QString where = QString("at %1").arg(scale);
            QVERIFY2(ink.Runs.size() == 16, qPrintable(where));
            QVERIFY2(!lines.empty(), qPrintable(where + ": no guide line drawn"));
            // Group the line columns into the two lines, left to right.
            std::vector<std::pair<int, int>> found;
            for (int x : lines) {
                if (!found.empty() && found.back().second == x - 1) {
                    found.back().second = x;
                } else {
                    found.emplace_back(x, x);
                }
            }
            QVERIFY2(found.size() == 2, qPrintable(where));
            const struct {
                std::pair<int, int> Line;
                size_t CellsRight;
                int LogicalX;
            } want[] = {{found[0], 9, Place("Line1").x()}, {found[1], 6, Place("Line2").x()}};
            for (const auto& w : want) {
                QVERIFY2(std::abs(w.Line.first - w.LogicalX * scale) <= 1, qPrintable(where));
                const auto right = std::count_if(ink.Runs.begin(), ink.Runs.end(),
                                                 [&](auto r) { return r.first > w.Line.second; });
                const auto left = std::count_if(ink.Runs.begin(), ink.Runs.end(),
                                                [&](auto r) { return r.second < w.Line.first; });
                QVERIFY2(size_t(right) == w.CellsRight && size_t(left) == 16 - w.CellsRight,
                         qPrintable(QString("%1: %2 glyphs right of the line at %3, %4 left")
                                        .arg(where)
                                        .arg(right)
                                        .arg(w.Line.first)
                                        .arg(left)));
            }
        }
    }

    // The icon at the size the desktop asks for on a scaled screen is drawn at that size, not
    // stretched from a smaller image: it is the icon as drawn for that many pixels, and at
    // scale 1, where its small picture falls on whole pixels, no edge is blurred.
    void theIconStaysSharp() {
        for (double scale : {1.0, 1.25, 1.5, 2.0}) {
            const QImage icon = icons_.at(scale).convertToFormat(QImage::Format_ARGB32);
            const int size = qRound(32 * scale);
            QCOMPARE(icon.width(), size);
            const QImage drawn = tallimo::IconRaster(size);
            int differ = 0;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    // A pixmap may keep its pixels premultiplied: a blended edge may come back a
                    // step off in any channel.
                    const QRgb a = icon.pixel(x, y), b = drawn.pixel(x, y);
                    differ += std::abs(qAlpha(a) - qAlpha(b)) > 2 ||
                              (qAlpha(b) != 0 && (std::abs(qRed(a) - qRed(b)) > 2 ||
                                                  std::abs(qGreen(a) - qGreen(b)) > 2 ||
                                                  std::abs(qBlue(a) - qBlue(b)) > 2));
                }
            }
            QVERIFY2(differ == 0, qPrintable(QString("%1 pixels of the icon at %2 differ from "
                                                     "the icon drawn at %3 pixels")
                                                 .arg(differ)
                                                 .arg(scale)
                                                 .arg(size)));
        }
        const QImage icon = icons_.at(1.0).convertToFormat(QImage::Format_ARGB32);
        int blurred = 0;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                const int alpha = qAlpha(icon.pixel(x, y));
                blurred += alpha != 0 && alpha != 255;
            }
        }
        QVERIFY2(blurred == 0, qPrintable(QString("%1 blurred pixels at scale 1").arg(blurred)));
    }
};

int main(int argc, char** argv) {
    if (const QString scale = qEnvironmentVariable(kShotVariable); !scale.isEmpty())
        return TakeScreenshot(argc, argv, scale);
    // The comparisons themselves are made at scale 1, whatever the desktop says.
    qunsetenv("QT_SCALE_FACTOR");
    QApplication app(argc, argv);
    ScalingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "scaling_test.moc"
