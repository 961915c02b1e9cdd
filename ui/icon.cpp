// Draws the calculator's icon from its one list of rectangles, as pixels or as SVG.
#include "ui/icon.h"

#include <QIconEngine>
#include <QPainter>
#include <algorithm>

namespace tallimo {

std::vector<IconRect> IconShapes(int size) {
    // The frame is half the plus sign's stroke; the stroke stays even so that the plus sits
    // exactly on the middle line of an even-sized icon.
    const int thick = 2 * std::max(1, (size + 16) / 32);
    const int frame = thick / 2;
    const int margin = size * 3 / 16;
    const QRect bar(0, margin, size, size - 2 * margin);
    const int arm = bar.height() * 3 / 10;
    const int mid = size / 2;
    return {
        {bar, QColor(Qt::black)},
        {bar.adjusted(frame, frame, -frame, -frame), QColor(255, 0, 0)},
        {QRect(mid - arm, mid - thick / 2, 2 * arm, thick), QColor(Qt::white)},
        {QRect(mid - thick / 2, mid - arm, thick, 2 * arm), QColor(Qt::white)},
    };
}

QImage IconRaster(int size) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    for (const IconRect& r : IconShapes(size)) p.fillRect(r.Area, r.Fill);
    p.end();
    return img;
}

QPixmap IconImage(int size) { return QPixmap::fromImage(IconRaster(size)); }

namespace {

class DrawnIcon : public QIconEngine {
  public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        painter->drawImage(rect, IconRaster(std::min(rect.width(), rect.height())));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    // The size asked for is in device pixels already.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override {
        QPixmap image = IconImage(std::max(1, std::min(size.width(), size.height())));
        image.setDevicePixelRatio(scale);
        return image;
    }
    // The small sizes of the desktop's icon files; any other is drawn just as well.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int size : kIconSizes) {
            if (size <= kWindowIconLargest) sizes.append(QSize(size, size));
        }
        return sizes;
    }
    QIconEngine* clone() const override { return new DrawnIcon; }
};

}  // namespace

QIcon WindowIcon() { return QIcon(new DrawnIcon); }

QString IconSvg(int size) {
    QString svg = QString(
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                      "viewBox=\"0 0 %1 %1\" shape-rendering=\"crispEdges\">\n")
                      .arg(size);
    for (const IconRect& r : IconShapes(size)) {
        svg += QString("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>\n")
                   .arg(r.Area.x())
                   .arg(r.Area.y())
                   .arg(r.Area.width())
                   .arg(r.Area.height())
                   .arg(r.Fill.name());
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace tallimo
