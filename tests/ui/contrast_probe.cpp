// Measures, on a screenshot of the real window taken from the X server, the contrast of every
// label's text, every button's caption and the guide lines against what lies behind them, and
// prints one row of the contrast table. Usage: contrast_probe SCHEME [dark] [ZOOM]; with "dark"
// the palette must really be dark, so that a scheme that did not take effect cannot pass; ZOOM
// (in percent, 100 unless given) is the window's zoom, chosen in its settings file.
// Exits 1 when text falls under 4.5:1 or a guide line under 3:1.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <fstream>
#include <map>

#include "tests/support/fake_ports.h"
#include "ui/contrast.h"
#include "ui/window.h"
#include "ui/zoom.h"

using tallimo::Contrast;

namespace {

// Eight rows, so that all seven slots, their answers and the total show text.
void WriteTape(const QString& dir) {
    std::ofstream out((dir + "/tallimo10.txt").toStdString(), std::ios::binary);
    out << "5\r\n 8 \r\n";
    const char* rows[][2] = {{"1234.5+1", "1235.5"}, {"-88", "-88"},    {"7*6", "42"},
                             {"(1+2)*3", "9"},       {"100/8", "12.5"}, {"999999", "999999"},
                             {"0.05", "0.05"},       {"3", "3"}};
    double total = 0;
    for (const auto& r : rows) {
        out << r[0] << "\r\n " << r[1] << " \r\n";
        total += std::stod(r[1]);
    }
    out << " " << QString::number(total, 'f', 2).toStdString() << " \r\n";
}

// The most common colour of the pixels of img inside r, leaving out the columns in skip.
QRgb Background(const QImage& img, const QRect& r, const std::vector<int>& skip) {
    std::map<QRgb, int> count;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (std::find(skip.begin(), skip.end(), x) == skip.end()) ++count[img.pixel(x, y)];
        }
    }
    return std::max_element(count.begin(), count.end(),
                            [](auto& a, auto& b) { return a.second < b.second; })
        ->first;
}

// The contrast of the pixel that stands out most from back inside r: the ink of the text or
// the dots of a line. 1 when nothing is drawn there.
double Ink(const QImage& img, const QRect& r, QRgb back, const std::vector<int>& skip) {
    double best = 1;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (std::find(skip.begin(), skip.end(), x) != skip.end()) continue;
            best = std::max(best, Contrast(QColor(img.pixel(x, y)), QColor(back)));
        }
    }
    return best;
}

// The contrast of a guide line's dots in the columns x .. x + width - 1 of r: the commonest
// colour among the pixels of its first column that differ from back while the columns either
// side of the line are back in that row (glyph strokes are wider than the line). 1 when no dot
// is found.
double LineInk(const QImage& img, const QRect& r, int x, int width, QRgb back) {
    std::map<QRgb, int> count;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const QRgb p = img.pixel(x, y);
        if (p != back && img.pixel(x - 1, y) == back && img.pixel(x + width, y) == back) ++count[p];
    }
    if (count.empty()) return 1;
    const QRgb dot = std::max_element(count.begin(), count.end(), [](auto& a, auto& b) {
                         return a.second < b.second;
                     })->first;
    return Contrast(QColor(dot), QColor(back));
}

struct Lowest {
    double Ratio = 99;
    QString Where;
    void Take(double ratio, const QString& where) {
        if (ratio < Ratio) Ratio = ratio, Where = where;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString scheme = argc > 1 ? argv[1] : "default";
    bool dark = false;
    int zoom = 100;
    for (int i = 2; i < argc; ++i) {
        if (QString(argv[i]) == "dark") dark = true;
        if (const int n = QString(argv[i]).toInt(); n > 0) zoom = n;
    }
    QTemporaryDir dir;
    WriteTape(dir.path());
    {
        QFile settings(dir.filePath(tallimo::kSettingsFileName));
        if (!settings.open(QIODevice::WriteOnly) ||
            settings.write(QString("zoom=%1\n").arg(zoom).toUtf8()) < 0)
            return 2;
    }
    tallimo::FakePorts io;
    tallimo::TallimoWindow w(io, dir.path());
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) return 2;
    if (w.Zoom() != zoom) {
        std::printf("%s: the window opened at %d %%, not %d %%\n", qPrintable(scheme), w.Zoom(),
                    zoom);
        return 1;
    }
    QTest::qWait(300);
    const QPoint origin = w.mapToGlobal(QPoint(0, 0));
    const QImage shot = w.screen()
                            ->grabWindow(0, origin.x(), origin.y(), w.width(), w.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    const QString suffix = zoom == 100 ? QString() : QString("-%1").arg(zoom);
    shot.save(QString("contrast-%1%2.png").arg(scheme, suffix));

    // The columns the guide lines cover, and each line's first column and width.
    std::vector<int> lines;
    std::vector<std::pair<int, int>> line_places;
    for (const char* name : {"Line1", "Line2"}) {
        const QWidget* line = w.findChild<QWidget*>(name);
        line_places.emplace_back(line->x(), line->width());
        for (int x = line->x(); x < line->x() + line->width(); ++x) lines.push_back(x);
    }

    Lowest text, button, line;
    // The window's own labels: the notification's text inside the announcer is out of sight.
    for (QLabel* label : w.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Inside the border.
        const int inset = label->lineWidth() + 1;
        const QRect r = label->geometry().adjusted(inset, inset, -inset, -inset);
        const QRgb back = Background(shot, r, lines);
        text.Take(Ink(shot, r, back, lines), label->objectName());
        for (const auto& [x, width] : line_places) {
            if (x < r.left() || x > r.right()) continue;
            line.Take(LineInk(shot, r, x, width, back), label->objectName());
        }
    }
    for (QPushButton* b : w.findChildren<QPushButton*>()) {
        // Inside the bevel.
        const QRect r = b->geometry().adjusted(4, 4, -4, -4);
        button.Take(Ink(shot, r, Background(shot, r, {}), {}), b->objectName());
    }
    const QPalette pal = w.palette();
    const double base = tallimo::Luminance(pal.color(QPalette::Base));
    std::printf(
        "%-16s %3d %% base %s text %s | labels %5.2f:1 (%s) | buttons %5.2f:1 (%s) | "
        "guide lines %5.2f:1 (%s)\n",
        qPrintable(scheme), zoom, qPrintable(pal.color(QPalette::Base).name()),
        qPrintable(pal.color(QPalette::Text).name()), text.Ratio, qPrintable(text.Where),
        button.Ratio, qPrintable(button.Where), line.Ratio, qPrintable(line.Where));
    if (dark && base > 0.2) {
        std::printf("%s: the palette is not dark (base luminance %.2f): the scheme did not apply\n",
                    qPrintable(scheme), base);
        return 1;
    }
    return text.Ratio >= tallimo::kTextContrast && button.Ratio >= tallimo::kTextContrast &&
                   line.Ratio >= tallimo::kMarkContrast
               ? 0
               : 1;
}
