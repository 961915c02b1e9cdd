// The contrast formula and the search for a readable shade.
#include "ui/contrast.h"

#include <algorithm>
#include <cmath>

namespace tallimo {

namespace {

double Linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

}  // namespace

double Luminance(const QColor& c) {
    const QColor rgb = c.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) +
           0.0722 * Linear(rgb.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Readable(const QColor& wanted, const QColor& back, double ratio) {
    if (Contrast(wanted, back) >= ratio) return wanted;
    // Towards black on a light background, towards white on a dark one, in steps of lightness;
    // the end of the way (black or white) reaches any ratio the background allows.
    const bool darken = Luminance(back) > 0.18;
    const QColor hsl = wanted.toHsl();
    for (int step = 1; step <= 100; ++step) {
        const double t = step / 100.0;
        const double l =
            darken ? hsl.lightnessF() * (1 - t) : hsl.lightnessF() + (1 - hsl.lightnessF()) * t;
        const QColor c = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), l).toRgb();
        if (Contrast(c, back) >= ratio) return c;
    }
    return darken ? QColor(Qt::black) : QColor(Qt::white);
}

}  // namespace tallimo
