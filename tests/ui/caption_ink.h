// Measuring the window on screenshots: the widest captions to draw, where a control's frame line
// lies, the ink of a caption, the columns of the guide lines, and whether a caption drawn larger
// is the same caption, whole, and the guide lines still fall between the same digit cells.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/state.h"

namespace tallimo::shot {

// The widest captions each label can show, and sixteen zeros whose cells the guide lines divide.
inline void ShowWidestCaptions(Calc& c) {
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

// A rectangle of logical pixels in the device pixels of a scale.
inline QRect DeviceRect(const QRect& r, double scale) {
    const int left = qRound(r.x() * scale), top = qRound(r.y() * scale);
    return QRect(left, top, qRound((r.x() + r.width()) * scale) - left,
                 qRound((r.y() + r.height()) * scale) - top);
}

inline bool Dark(QRgb px) { return qGray(px) < 96; }

// The four edges of a control's frame line found in the screenshot near where they are expected:
// the first dark pixel inwards from a little outside, on the control's middle lines.
struct Edges {
    int Left = -1, Right = -1, Top = -1, Bottom = -1;
};
inline Edges FindFrame(const QImage& img, const QRect& expected) {
    Edges e;
    const int mid_y = expected.center().y(), mid_x = expected.center().x();
    for (int x = expected.left() - 2; x <= expected.left() + 2 && e.Left < 0; ++x)
        if (x >= 0 && Dark(img.pixel(x, mid_y))) e.Left = x;
    for (int x = expected.right() + 2; x >= expected.right() - 2 && e.Right < 0; --x)
        if (x < img.width() && Dark(img.pixel(x, mid_y))) e.Right = x;
    for (int y = expected.top() - 2; y <= expected.top() + 2 && e.Top < 0; ++y)
        if (y >= 0 && Dark(img.pixel(mid_x, y))) e.Top = y;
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
inline Ink FindInk(const QImage& img, const QRect& inside, const QRect& control,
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
inline std::vector<int> LineColumns(const QImage& img, const QRect& area, const QColor& line) {
    std::vector<int> columns;
    for (int x = area.left(); x <= area.right(); ++x) {
        int on = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) on += img.pixelColor(x, y) == line;
        if (on * 4 >= area.height()) columns.push_back(x);
    }
    return columns;
}

// What is wrong with a caption drawn scale times as large as base, or nothing: it is whole when
// its ink covers what base covers, times the scale, within slack pixels (a glyph cut by the
// frame or a caption pushed against it shows as a box that is cut or moved), and with
// same_glyphs, when it has as many runs of ink (none lost or cut in two).
inline QString CaptionChange(const Ink& base, const Ink& ink, double scale, int slack,
                             bool same_glyphs) {
    const QRect want(QPoint(qRound(base.Box.left() * scale), qRound(base.Box.top() * scale)),
                     QPoint(qRound((base.Box.right() + 1) * scale) - 1,
                            qRound((base.Box.bottom() + 1) * scale) - 1));
    if (std::abs(ink.Box.left() - want.left()) > slack ||
        std::abs(ink.Box.right() - want.right()) > slack ||
        std::abs(ink.Box.top() - want.top()) > slack ||
        std::abs(ink.Box.bottom() - want.bottom()) > slack) {
        return QString("ink %1,%2..%3,%4, the base's times the scale %5,%6..%7,%8")
            .arg(ink.Box.left())
            .arg(ink.Box.top())
            .arg(ink.Box.right())
            .arg(ink.Box.bottom())
            .arg(want.left())
            .arg(want.top())
            .arg(want.right())
            .arg(want.bottom());
    }
    if (same_glyphs && ink.Runs.size() != base.Runs.size()) {
        return QString("%1 runs of ink, %2 in the base").arg(ink.Runs.size()).arg(base.Runs.size());
    }
    return {};
}

// What is wrong with the guide lines over an answer of sixteen zeros, or nothing: of the line
// columns found, Line1 must lie at line1_x and have nine glyphs right of it and seven left,
// Line2 at line2_x with six right and ten left (within a pixel of those places), neither drawn
// through a glyph.
inline QString GuideLinesMisplaced(const std::vector<int>& columns, const Ink& ink, double line1_x,
                                   double line2_x) {
    if (ink.Runs.size() != 16) return QString("%1 glyphs, not 16").arg(ink.Runs.size());
    // The line columns grouped into the two lines, left to right.
    std::vector<std::pair<int, int>> found;
    for (int x : columns) {
        if (!found.empty() && found.back().second == x - 1) {
            found.back().second = x;
        } else {
            found.emplace_back(x, x);
        }
    }
    if (found.size() != 2) return QString("%1 guide lines drawn, not 2").arg(found.size());
    const struct {
        std::pair<int, int> Line;
        std::size_t CellsRight;
        double X;
    } want[] = {{found[0], 9, line1_x}, {found[1], 6, line2_x}};
    for (const auto& w : want) {
        if (std::abs(w.Line.first - w.X) > 1) {
            return QString("a guide line at %1, not at %2").arg(w.Line.first).arg(w.X);
        }
        const auto right = std::count_if(ink.Runs.begin(), ink.Runs.end(),
                                         [&](auto r) { return r.first > w.Line.second; });
        const auto left = std::count_if(ink.Runs.begin(), ink.Runs.end(),
                                        [&](auto r) { return r.second < w.Line.first; });
        if (std::size_t(right) != w.CellsRight || std::size_t(left) != 16 - w.CellsRight) {
            return QString("%1 glyphs right of the line at %2, %3 left")
                .arg(right)
                .arg(w.Line.first)
                .arg(left);
        }
    }
    return {};
}

}  // namespace tallimo::shot
