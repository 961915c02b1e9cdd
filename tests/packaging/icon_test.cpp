// Tests of the calculator's icon, an adding machine with its paper tape, at the sizes the window
// and the desktop use, and of the SVG sources it is drawn from.
#include "ui/icon.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// What a pixel shows, by its colour.
bool Clear(QRgb p) { return qAlpha(p) == 0; }
bool Opaque(QRgb p) { return qAlpha(p) == 255; }
// Covered at least half: the edge of a shape drawn between pixels counts too.
bool Covered(QRgb p) { return qAlpha(p) >= 128; }
// The paper and the keys: light and nearly grey.
bool Light(QRgb p) { return Opaque(p) && std::min({qRed(p), qGreen(p), qBlue(p)}) >= 200; }
// The printed figures, the machine's body and outline: dark, bluish grey.
bool Dark(QRgb p) {
    return Opaque(p) && std::max({qRed(p), qGreen(p), qBlue(p)}) <= 140 && qBlue(p) >= qRed(p);
}
bool Red(QRgb p) { return Opaque(p) && qRed(p) >= 180 && qGreen(p) <= 90 && qBlue(p) <= 90; }
bool Amber(QRgb p) {
    return Opaque(p) && qRed(p) >= 220 && qGreen(p) >= 120 && qGreen(p) <= 200 && qBlue(p) <= 60;
}

// The pixels of `img` in the rows [top, bottom) and columns [left, right), as fractions of the
// size, that `is` holds for.
int Count(const QImage& img, double left, double top, double right, double bottom,
          const std::function<bool(QRgb)>& is) {
    const int n = img.width();
    int count = 0;
    for (int y = int(top * n); y < int(bottom * n); ++y)
        for (int x = int(left * n); x < int(right * n); ++x) count += is(img.pixel(x, y));
    return count;
}

// Pixels neither fully clear nor of one of the source's own colours: blended edges.
int Blended(const QImage& img, const QSet<QRgb>& colours) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            n += !Clear(p) && !colours.contains(p);
        }
    return n;
}

// The fill and stroke colours an SVG source names, as opaque pixels.
QSet<QRgb> ColoursOf(const QByteArray& svg) {
    QSet<QRgb> colours;
    const QRegularExpression colour("(?:fill|stroke)=\"(#[0-9a-fA-F]{6})\"");
    for (auto it = colour.globalMatch(QString::fromUtf8(svg)); it.hasNext();) {
        colours.insert(QColor(it.next().captured(1)).rgba());
    }
    return colours;
}

// What keeps `img` from being the icon: empty when above the machine there is only the tape, in
// the middle (clear corners, paper with dark printed figures, the red total in the upper half),
// and the machine fills the bottom quarter across the width (a dark body, light keys, and the
// amber total key on the right).
std::vector<std::string> Faults(const QImage& img) {
    std::vector<std::string> faults;
    const auto need = [&faults](bool ok, const char* what) {
        if (!ok) faults.push_back(what);
    };
    const int size = img.width();
    need(Clear(img.pixel(0, 0)) && Clear(img.pixel(size - 1, 0)), "top corners not clear");
    const int above = Count(img, 0, 0, 1, 0.375, Opaque);
    need(above > 0, "nothing above the machine");
    need(Count(img, 0.25, 0, 0.75, 0.375, Opaque) == above, "a mark beside the tape");
    need(Count(img, 0.25, 0, 0.75, 0.375, Light) > above / 3, "no paper");
    need(Count(img, 0.25, 0, 0.75, 0.375, Dark) > 0, "no printed figures");
    need(Count(img, 0.25, 0, 0.75, 0.5, Red) > 0, "no red total on the tape");
    const int quarter = size * (size - int(0.75 * size));
    need(Count(img, 0, 0.75, 1, 1, Covered) > quarter * 3 / 4, "no machine across the bottom");
    need(Count(img, 0, 0.75, 1, 1, Dark) > quarter / 3, "no dark body");
    need(Count(img, 0, 0.75, 1, 1, Light) > quarter / 10, "no light keys");
    need(Count(img, 0.5, 0.6, 1, 1, Amber) > 0, "no amber key");
    need(Count(img, 0, 0, 0.5, 1, Amber) == 0, "amber on the left");
    return faults;
}

std::string Joined(const std::vector<std::string>& faults) {
    std::string all;
    for (const std::string& f : faults) all += (all.empty() ? "" : ", ") + f;
    return all;
}

// The desktop's sizes and some the window is asked for on scaled screens.
const int kSizes[] = {16, 24, 32, 40, 48, 64, 256};

TEST(IconRaster, ShowsTheTapeAboveTheMachine) {
    for (int size : kSizes) {
        SCOPED_TRACE(size);
        const QImage img = tallimo::IconRaster(size);
        ASSERT_EQ(img.size(), QSize(size, size));
        EXPECT_EQ(Joined(Faults(img)), "");
    }
}

// The same checks tell the icon from a blank square, a square of one of its colours, and the
// icon upside down or mirrored, at every size.
TEST(IconRaster, IsToldFromPlainSquaresAndItsMirrorImages) {
    for (int size : kSizes) {
        SCOPED_TRACE(size);
        const QImage icon = tallimo::IconRaster(size);
        std::vector<std::pair<const char*, QImage>> others;
        for (const char* fill : {"#00000000", "#546e7a", "#fdfdf6", "#ffa000"}) {
            QImage plain(size, size, QImage::Format_ARGB32);
            plain.fill(QColor(fill));
            others.emplace_back(fill, plain);
        }
        others.emplace_back("upside down", icon.mirrored(false, true));
        others.emplace_back("mirrored", icon.mirrored(true, false));
        for (const auto& [what, img] : others) {
            EXPECT_FALSE(Faults(img).empty()) << what;
        }
    }
}

// The small picture's edges lie on the 16-pixel grid, so at 16 and 32 pixels every pixel is
// clear or one of its own colours. The detailed one is drawn whole-pixel at 48 but for its
// rounded corners and torn edge: far fewer blended pixels than the same picture drawn a pixel
// smaller, off its grid.
TEST(IconRaster, IsCrispOnItsGrid) {
    for (int size : {16, 32}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(Blended(tallimo::IconRaster(size), ColoursOf(tallimo::IconSvg(size))), 0);
    }
    const QSet<QRgb> detailed = ColoursOf(tallimo::IconSvg(48));
    const int on_grid = Blended(tallimo::IconRaster(48), detailed);
    const int off_grid = Blended(tallimo::IconRaster(47), detailed);
    EXPECT_LT(on_grid, 48 * 48 / 20);
    EXPECT_LT(2 * on_grid, off_grid);
}

// The pictures come from the sources in the tree, the small one for the small sizes; the
// scalable icon the desktop is given is the detailed source itself.
TEST(IconSvg, IsTheSourceInTheTree) {
    const struct {
        int Size;
        const char* File;
        const char* ViewBox;
    } cases[] = {
        {16, "org.tallimo.Tallimo-16.svg", "viewBox=\"0 0 16 16\""},
        {32, "org.tallimo.Tallimo-16.svg", "viewBox=\"0 0 16 16\""},
        {tallimo::kDetailedIconSmallest - 1, "org.tallimo.Tallimo-16.svg", "viewBox=\"0 0 16 16\""},
        {tallimo::kDetailedIconSmallest, "org.tallimo.Tallimo.svg", "viewBox=\"0 0 48 48\""},
        {48, "org.tallimo.Tallimo.svg", "viewBox=\"0 0 48 48\""},
        {256, "org.tallimo.Tallimo.svg", "viewBox=\"0 0 48 48\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Size);
        QFile file(QString(TALLIMO_ICON_DIR "/") + c.File);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.File;
        const QByteArray svg = tallimo::IconSvg(c.Size);
        EXPECT_EQ(svg, file.read(1 << 16));
        EXPECT_TRUE(svg.contains(c.ViewBox));
    }
}

// The window offers the window manager the small sizes only: every offered size goes to the X
// server when the window maps.
TEST(WindowIcon, OffersTheSizesUpTo48) {
    const QList<QSize> sizes = tallimo::WindowIcon().availableSizes();
    EXPECT_EQ(sizes, (QList<QSize>{{16, 16}, {32, 32}, {48, 48}}));
}

}  // namespace
