// The calculator's icon, an adding machine with its paper tape: the window icon and the
// desktop's PNG icons, all drawn from the two SVG sources in packaging/icons.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <array>

namespace tallimo {

// The sizes, in pixels, of the icon files the desktop is given; the window's icon is drawn
// afresh at any other size too.
inline constexpr std::array<int, 4> kIconSizes = {16, 32, 48, 256};

// The largest size the window itself offers the window manager, which sends every offered size
// to the X server when the window maps (the 256-pixel one alone is 256 KiB). Larger views (a
// dock, a task switcher) take the desktop's icon files named by the desktop entry.
inline constexpr int kWindowIconLargest = 48;

// Sizes below this one are drawn from the picture fitted to the 16-pixel grid (crisp at 16 and
// 32), this one and larger from the detailed picture on the 48-unit grid (crisp at 48).
inline constexpr int kDetailedIconSmallest = 40;

// The SVG source the icon is drawn from at `size` pixels.
QByteArray IconSvg(int size);

// The icon painted at `size` pixels square, transparent around the machine and its tape (no
// display needed).
QImage IconRaster(int size);

// The window's icon at `size` pixels.
QPixmap IconImage(int size);

// The window's icon, drawn afresh at whatever size and screen scale it is asked for, so that
// it stays sharp on a scaled desktop instead of being stretched from a smaller image.
QIcon WindowIcon();

}  // namespace tallimo
