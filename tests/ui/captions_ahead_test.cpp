// The window's first frame, whose captions come drawn ahead on workers, against the same window
// once every caption is drawn as text: pixel for pixel the same, at scales 1 and 2, also where
// the desktop asks fontconfig for subpixel antialiasing; at scale 1.5 nothing is drawn ahead.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "dispatch/dispatch.h"
#include "tests/support/fake_ports.h"
#include "ui/window.h"

namespace {

// Set in the child that takes the pictures: the folder the tape is in.
const char kChildVariable[] = "TALLIMO_AHEAD_FOLDER";

// The child's work: a tape saved by one window, loaded by a second whose first frame is
// pictured twice. Prints how many captions came from images and how many pixels differ, and
// the largest difference of a colour channel.
int PictureFirstFrame(int argc, char** argv, const QString& folder) {
    QApplication app(argc, argv);
    tallimo::FakePorts io;
    {
        tallimo::TallimoWindow saver(io, folder);
        tallimo::Calc& c = saver.Calculator();
        for (const char* sum : {"12+3\r", "1234567.5*2\r", "0-7.25\r", "99\r"}) {
            for (const char* ch = sum; *ch; ++ch) tallimo::KeyPress(c, *ch);
        }
        tallimo::KeyPress(c, 'F');
    }
    tallimo::TallimoWindow w(io, folder);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) return 2;
    const QImage ahead = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int found = w.CaptionsDrawnAhead();
    w.DrawCaptionsAsText();
    const QImage as_text = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (ahead.size() != as_text.size()) return 3;
    int differing = 0, largest = 0;
    for (int y = 0; y < ahead.height(); ++y) {
        for (int x = 0; x < ahead.width(); ++x) {
            const QRgb a = ahead.pixel(x, y), b = as_text.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            differing += d != 0;
            largest = std::max(largest, d);
        }
    }
    ahead.save(QDir(folder).filePath("ahead.png"));
    as_text.save(QDir(folder).filePath("as-text.png"));
    std::printf("%d %d %d\n", found, differing, largest);
    return 0;
}

}  // namespace

class CaptionsAheadTest : public QObject {
    Q_OBJECT
  private slots:
    void theFirstFrameLooksAsIfDrawnAsText_data() {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<bool>("subpixel");
        QTest::addColumn<bool>("ahead");  // whether the captions are drawn ahead at all
        QTest::newRow("scale 1") << "1" << false << true;
        QTest::newRow("scale 2") << "2" << false << true;
        QTest::newRow("scale 1, subpixel asked for") << "1" << true << true;
        // An image at a fraction of a device pixel would come out blurred: all drawn as text.
        QTest::newRow("scale 1.5") << "1.5" << false << false;
    }
    void theFirstFrameLooksAsIfDrawnAsText() {
        QFETCH(QString, scale);
        QFETCH(bool, subpixel);
        QFETCH(bool, ahead);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildVariable, folder.path());
        // The scale is this row's alone, whatever the desktop running the test says.
        for (const char* name : {"QT_FONT_DPI", "QT_SCREEN_SCALE_FACTORS",
                                 "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_ENABLE_HIGHDPI_SCALING"})
            env.remove(name);
        env.insert("QT_SCALE_FACTOR", scale);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        if (subpixel) {
            // The desktop's own configuration, with every face asked to draw for an RGB panel.
            const QString conf = folder.filePath("subpixel.conf");
            QFile f(conf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(
                "<?xml version=\"1.0\"?>\n<fontconfig><include ignore_missing=\"yes\">"
                "/etc/fonts/fonts.conf</include><match target=\"font\"><edit name=\"rgba\" "
                "mode=\"assign\"><const>rgb</const></edit></match></fontconfig>\n");
            f.close();
            env.insert("FONTCONFIG_FILE", conf);
        }
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        QCOMPARE(figures.size(), 3);
        const int found = figures[0].toInt(), differing = figures[1].toInt();
        const int largest = figures[2].toInt();
        qInfo("%d captions from images; %d pixels differ, by at most %d", found, differing,
              largest);
        folder.setAutoRemove(differing == 0);  // the pictures stay for a person to compare
        // The 26 keys and the rows the tape shows, each caption at least once.
        if (ahead)
            QVERIFY2(found >= 26 + 8, qPrintable(QString::number(found)));
        else
            QCOMPARE(found, 0);
        QVERIFY2(differing == 0, qPrintable(QString("%1 pixels, up to %2 (pictures in %3)")
                                                .arg(differing)
                                                .arg(largest)
                                                .arg(folder.path())));
    }
};

int main(int argc, char** argv) {
    if (const QString folder = qEnvironmentVariable(kChildVariable); !folder.isEmpty())
        return PictureFirstFrame(argc, argv, folder);
    QCoreApplication app(argc, argv);
    CaptionsAheadTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "captions_ahead_test.moc"
