// Painting the printed layout with Qt, and a PDF of it rendered into memory, so that the caller
// writes the file itself and learns of every failed write.
#include "listing/listing_pdf.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QTransform>
#include <cmath>

#include "platform/fixed_face.h"

namespace tallimo {

namespace {

constexpr qreal kListingPoints = 10;

// The listing's face at the size of its em square, where its measures are whole font units
// that no device's pixels round, and what one unit is in points at the listing's size. On a
// device itself Qt rounds the face to whole pixels: Liberation Mono's line pitch at 10 pt came
// out as 11.52 pt at 300 dpi and 11.34 pt at 1200 dpi against its own 11.33 pt, and its
// letters drawn 6.05 pt and 6.01 pt wide against 6.00 pt. So the pages are laid out in these
// units and drawn in this face, scaled to the device.
class ListingFace {
  public:
    ListingFace() : font_(FixedFont(kListingPoints, false)) {
        int units = QRawFont::fromFont(font_).unitsPerEm();
        if (units < 16) units = 2048;  // a face that does not say: any large size will do
        font_.setPixelSize(units);
        font_.setHintingPreference(QFont::PreferNoHinting);
        const QFontMetricsF m(font_);
        PointsPerUnit = kListingPoints / units;
        Ascent = m.ascent() * PointsPerUnit;
        Descent = m.descent() * PointsPerUnit;
        Pitch = m.lineSpacing() * PointsPerUnit;
    }

    const QFont& Font() const { return font_; }

    qreal Advance(const QString& text) const {
        return QFontMetricsF(font_).horizontalAdvance(text) * PointsPerUnit;
    }

    qreal PointsPerUnit = 0;
    qreal Ascent = 0;  // in points, as the rest
    qreal Descent = 0;
    qreal Pitch = 0;  // from one baseline to the next

  private:
    QFont font_;
};

// Draws texts at places given in points from the top left corner of the page's paint area,
// each rounded to the device's pixels there and only there. The painter's origin is that
// corner rounded to whole pixels; rounding the place on the page itself keeps every line within
// half a pixel of its point.
class PointPen {
  public:
    PointPen(QPainter& p, const QPagedPaintDevice& device, const ListingFace& face)
        : p_(p),
          scale_x_(device.logicalDpiX() / 72.0),
          scale_y_(device.logicalDpiY() / 72.0),
          units_x_(scale_x_ * face.PointsPerUnit),
          units_y_(scale_y_ * face.PointsPerUnit) {
        const QPageLayout layout = device.pageLayout();
        const QRectF area = layout.paintRect(QPageLayout::Point);
        const QRect origin = layout.paintRectPixels(device.logicalDpiY());
        left_ = area.left() * scale_x_ - origin.left();
        top_ = area.top() * scale_y_ - origin.top();
        p_.setFont(face.Font());
    }

    void Draw(qreal x_points, qreal baseline_points, const QString& text) {
        const qreal x = std::round(left_ + x_points * scale_x_);
        const qreal y = std::round(top_ + baseline_points * scale_y_);
        p_.setWorldTransform(QTransform(units_x_, 0, 0, units_y_, x, y));
        p_.drawText(QPointF(0, 0), text);
    }

  private:
    QPainter& p_;
    qreal scale_x_;  // device units per point
    qreal scale_y_;
    qreal units_x_;  // device units per font unit
    qreal units_y_;
    qreal left_ = 0;  // the paint area's corner from the painter's origin, in device units
    qreal top_ = 0;
};

}  // namespace

QPageLayout PageLayoutOf(Paper paper) {
    const QPageSize size(paper == Paper::Letter ? QPageSize::Letter : QPageSize::A4);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                       QPageLayout::Millimeter);
}

bool PaintListing(QPagedPaintDevice& device, const TapeView& tape) {
    QPainter p;
    if (!p.begin(&device)) return false;
    const ListingFace face;
    PointPen pen(p, device, face);
    const QRectF area = device.pageLayout().paintRect(QPageLayout::Point);
    // The foot takes the last line and one blank line above it.
    const int lines = static_cast<int>(std::floor(area.height() / face.Pitch)) - 2;
    const std::vector<ListingPage> pages = ListingPages(tape, lines);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0 && !device.newPage()) return false;
        for (std::size_t k = 0; k < pages[i].Lines.size(); ++k) {
            const qreal baseline = face.Ascent + static_cast<qreal>(k) * face.Pitch;
            pen.Draw(0, baseline, QString::fromStdString(pages[i].Lines[k]));
        }
        const QString foot = QString::fromStdString(pages[i].Foot);
        pen.Draw(area.width() - face.Advance(foot), area.height() - face.Descent, foot);
    }
    return p.end();
}

std::optional<std::string> ListingPdf(const TapeView& tape, const std::string& title, Paper paper) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
    {
        QPdfWriter pdf(&buffer);
        pdf.setTitle(QString::fromStdString(title));
        pdf.setCreator("Tallimo");
        pdf.setResolution(300);
        pdf.setPageLayout(PageLayoutOf(paper));
        if (!PaintListing(pdf, tape)) return std::nullopt;
    }
    return bytes.toStdString();
}

}  // namespace tallimo
