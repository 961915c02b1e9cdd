// Tests of the calculator's icon at the sizes the window and the desktop use, and of its SVG.
#include "ui/icon.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <iterator>

namespace {

const QRgb kClear = qRgba(0, 0, 0, 0);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

// Pixels of `color` in a row from (x, y), stepping by (dx, dy), before the first other colour.
int RunOf(const QImage& img, int x, int y, int dx, int dy, QRgb color) {
    int n = 0;
    while (x >= 0 && y >= 0 && x < img.width() && y < img.height() && img.pixel(x, y) == color) {
        ++n;
        x += dx;
        y += dy;
    }
    return n;
}

struct SizeCase {
    int Size;
    int Frame;   // width of the black frame
    int Stroke;  // width of the plus sign's bars
};

const SizeCase kSizes[] = {{16, 1, 2}, {32, 1, 2}, {48, 2, 4}, {256, 8, 16}};

// Every size the desktop is given has its case above, so none goes out unchecked.
TEST(IconSizes, EachIsChecked) {
    for (int size : tallimo::kIconSizes) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(std::any_of(std::begin(kSizes), std::end(kSizes),
                                [size](const SizeCase& c) { return c.Size == size; }));
    }
}

TEST(IconRaster, IsDrawnCrispInFourColours) {
    for (const SizeCase& c : kSizes) {
        SCOPED_TRACE(c.Size);
        const QImage img = tallimo::IconRaster(c.Size).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(img.size(), QSize(c.Size, c.Size));
        for (int y = 0; y < c.Size; ++y)
            for (int x = 0; x < c.Size; ++x) {
                const QRgb p = img.pixel(x, y);
                ASSERT_TRUE(p == kClear || p == kBlack || p == kRed || p == kWhite)
                    << "pixel " << x << "," << y << " is " << std::hex << p;
            }
    }
}

TEST(IconRaster, IsSymmetricAboutBothMiddleLines) {
    for (const SizeCase& c : kSizes) {
        SCOPED_TRACE(c.Size);
        const QImage img = tallimo::IconRaster(c.Size).convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(img, img.mirrored(true, false));
        EXPECT_EQ(img, img.mirrored(false, true));
    }
}

// Crisp at every size: the frame stays one pixel at 16 and 32 and thickens with the size from
// 48 on, while the plus keeps its proportion to the bar.
TEST(IconRaster, FrameAndPlusScaleWithTheSize) {
    for (const SizeCase& c : kSizes) {
        SCOPED_TRACE(c.Size);
        const QImage img = tallimo::IconRaster(c.Size).convertToFormat(QImage::Format_ARGB32);
        const int mid = c.Size / 2;
        // Transparent margins above and below, the bar across the full width.
        const int margin = RunOf(img, mid, 0, 0, 1, kClear);
        ASSERT_GT(margin, 0);
        EXPECT_EQ(RunOf(img, mid, c.Size - 1, 0, -1, kClear), margin);
        const int bar_height = c.Size - 2 * margin;
        EXPECT_EQ(RunOf(img, 0, margin, 0, 1, kBlack), bar_height);
        EXPECT_EQ(RunOf(img, c.Size - 1, margin, 0, 1, kBlack), bar_height);
        // The frame, from the left and from the top, away from the plus.
        EXPECT_EQ(RunOf(img, 0, margin + bar_height / 4, 1, 0, kBlack), c.Frame);
        EXPECT_EQ(RunOf(img, c.Size / 4, margin, 0, 1, kBlack), c.Frame);
        EXPECT_EQ(img.pixel(c.Frame, margin + c.Frame), kRed);
        // The plus: its length through the middle row, its stroke across the horizontal bar.
        const int length =
            RunOf(img, mid, mid, -1, 0, kWhite) + RunOf(img, mid, mid, 1, 0, kWhite) - 1;
        EXPECT_NEAR(length, 0.6 * bar_height, 1.0);
        EXPECT_EQ(RunOf(img, mid, mid, 0, -1, kWhite) + RunOf(img, mid, mid, 0, 1, kWhite) - 1,
                  length);
        const int on_arm = mid - length / 3;
        EXPECT_EQ(
            RunOf(img, on_arm, mid, 0, -1, kWhite) + RunOf(img, on_arm, mid, 0, 1, kWhite) - 1,
            c.Stroke);
    }
}

// The SVG holds the same rectangles: painted back into pixels it gives the 256-pixel icon.
TEST(IconSvg, PaintsTheSameIcon) {
    const QString svg = tallimo::IconSvg(256);
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 256 256\""));
    QImage painted(256, 256, QImage::Format_ARGB32);
    painted.fill(Qt::transparent);
    QPainter p(&painted);
    const QRegularExpression rect(
        "<rect x=\"(\\d+)\" y=\"(\\d+)\" width=\"(\\d+)\" height=\"(\\d+)\" "
        "fill=\"(#[0-9a-f]{6})\"/>");
    int rects = 0;
    for (auto it = rect.globalMatch(svg); it.hasNext(); ++rects) {
        const QRegularExpressionMatch m = it.next();
        p.fillRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                   m.captured(4).toInt(), QColor(m.captured(5)));
    }
    p.end();
    ASSERT_GT(rects, 0) << svg.toStdString();
    EXPECT_EQ(painted, tallimo::IconRaster(256).convertToFormat(QImage::Format_ARGB32));
}

}  // namespace
