// Contrast between two colours as the accessibility guidelines measure it, and the nearest
// colour of a wanted hue that reaches a given contrast on a background.
#pragma once

#include <QColor>

namespace tallimo {

// Text needs 4.5:1 against its background, lines and other marks 3:1.
inline constexpr double kTextContrast = 4.5;
inline constexpr double kMarkContrast = 3.0;

// The relative luminance of an sRGB colour, 0 (black) to 1 (white).
double Luminance(const QColor& c);

// (L1 + 0.05) / (L2 + 0.05) with L1 the lighter: 1 for equal colours, 21 for black on white.
double Contrast(const QColor& a, const QColor& b);

// wanted itself when it reaches ratio against back; otherwise wanted darkened (on a light
// background) or lightened (on a dark one), keeping its hue, just far enough to reach it.
QColor Readable(const QColor& wanted, const QColor& back, double ratio);

}  // namespace tallimo
