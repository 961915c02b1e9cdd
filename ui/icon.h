// The calculator's icon: one list of rectangles from which the window icon, the desktop's
// PNG icons and the scalable SVG icon are all drawn.
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <array>
#include <vector>

namespace tallimo {

// The sizes, in pixels, of the icon files the desktop is given; the window's icon is drawn
// just as crisp at any other size.
inline constexpr std::array<int, 4> kIconSizes = {16, 32, 48, 256};

// The largest size the window itself offers the window manager, which sends every offered size
// to the X server when the window maps (the 256-pixel one alone is 256 KiB). Larger views (a
// dock, a task switcher) take the desktop's icon files named by the desktop entry.
inline constexpr int kWindowIconLargest = 48;

// One filled rectangle of the icon, in pixels of a square of the given size.
struct IconRect {
    QRect Area;
    QColor Fill;
};

// The icon at `size` pixels square, back to front: a red bar across the full width inside a
// black frame, a white plus in its middle, transparent margins above and below. Every edge
// lies on a whole pixel, so each size is drawn crisp rather than scaled: the frame is one
// pixel at 16 and 32 and grows with the size from 48 on, the plus keeps its proportions.
std::vector<IconRect> IconShapes(int size);

// The icon painted at `size` pixels (no display needed).
QImage IconRaster(int size);

// The window's icon at `size` pixels.
QPixmap IconImage(int size);

// The window's icon, drawn afresh at whatever size and screen scale it is asked for, so that
// it stays crisp on a scaled desktop instead of being stretched from a smaller image.
QIcon WindowIcon();

// The icon as an SVG document whose canvas is `size` units square.
QString IconSvg(int size);

}  // namespace tallimo
