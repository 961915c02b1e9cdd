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

#include "tests/ui/caption_ink.h"
#include "tests/ui/shown_window.h"
#include "ui/icon.h"

using tallimo::ShownWindow;
using namespace tallimo::shot;

namespace {

// The scale a screenshot was taken at is read at application start, so each one is taken by
// this program run again with the scale in its environment and this variable naming the file.
const char kShotVariable[] = "TALLIMO_SCREENSHOT";

const double kScales[] = {1.25, 1.5, 2};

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
                // Glyphs are drawn anew at each size, so an edge may land two pixels off; a
                // glyph cut by the frame loses more than that. Digits keep apart in their cells
                // at every scale; the stems of letters may join or part.
                const QString change = CaptionChange(
                    base, ink, scale, 2, !name.startsWith("Btn") && name != "TotalWin0");
                QVERIFY2(change.isEmpty(),
                         qPrintable(QString("%1 at %2: %3").arg(name).arg(scale).arg(change)));
            }
        }
    }

    // Line2 falls between the sixth and seventh cell from the right end of an answer, Line1
    // between the ninth and tenth, at every scale, and the line is drawn in the gap between
    // two glyphs, never through one.
    void guideLinesStayBetweenTheSameDigitCells() {
        const QString label = "AnsWin2";  // sixteen zeros
        for (double scale : {1.0, 1.25, 1.5, 2.0}) {
            const QString wrong =
                GuideLinesMisplaced(GuideColumns(scale, label), CaptionInk(scale, label),
                                    Place("Line1").x() * scale, Place("Line2").x() * scale);
            QVERIFY2(wrong.isEmpty(), qPrintable(QString("at %1: %2").arg(scale).arg(wrong)));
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
