// Draws the calculator's icon from its SVG sources, at any size, for the window and the desktop.
#include "ui/icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>

#include "ui/icon_svg.h"

namespace tallimo {

QByteArray IconSvg(int size) {
    return QByteArray(size < kDetailedIconSmallest ? kIconSvgSmall : kIconSvgDetailed);
}

QImage IconRaster(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QSvgRenderer svg(IconSvg(size));
    QPainter p(&img);
    svg.render(&p, QRectF(0, 0, size, size));
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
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

}  // namespace tallimo
