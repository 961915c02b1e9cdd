// Drawing the first frame's captions ahead, and finding them again.
#include "ui/captions_ahead.h"

#include <QPainter>
#include <QRect>
#include <cmath>
#include <utility>

#include "platform/fixed_face.h"

namespace tallimo {

namespace {

// An image to draw into as on a screen of dpi at ratio: points become the same pixels there as
// on the window's screen, whichever screen is the first.
QImage ImageFor(QSize size, int dpi, qreal ratio) {
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    const int dots_per_meter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dots_per_meter);
    image.setDotsPerMeterY(dots_per_meter);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

QFont CellFont(qreal points, bool bold) {
    QFont f = FixedFont(points, bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setStyleStrategy(QFont::NoSubpixelAntialias);
    return f;
}

CaptionsAhead::~CaptionsAhead() { Finish(); }

void CaptionsAhead::Start(const std::vector<CellSize>& fonts, int dpi, qreal ratio) {
    if (worker_.joinable() || drawing_ || ratio != std::round(ratio)) return;
    // The fonts are made on the worker: a font shared with the main thread would share the
    // engine it caches there too.
    worker_ = std::thread([this, fonts, dpi, ratio, handed = handed_.get_future()]() mutable {
        // Loading each font, shaping a digit and rasterising it warm the worker's caches for
        // the captions to come.
        QImage probe = ImageFor(QSize(1, 1), dpi, ratio);
        QPainter warm(&probe);
        for (const CellSize& f : fonts) {
            warm.setFont(CellFont(f.Points, f.Bold));
            warm.drawText(QPointF(0, 0), QStringLiteral("0"));
        }
        warm.end();
        std::vector<CaptionLook> looks = handed.get();
        std::vector<QImage> images;
        for (const CaptionLook& look : looks) {
            QImage image = ImageFor(look.Size, look.Dpi, look.Ratio);
            QPainter p(&image);
            p.setFont(CellFont(look.Points, look.Bold));
            p.setPen(look.Pen);
            p.drawText(QRect(QPoint(0, 0), look.Size), look.Flags, look.Text);
            p.end();
            images.push_back(std::move(image));
        }
        looks_ = std::move(looks);
        images_ = std::move(images);
        done_ = true;
    });
}

void CaptionsAhead::Draw(std::vector<CaptionLook> looks) {
    if (!worker_.joinable() || drawing_) return;
    drawing_ = true;
    handed_.set_value(std::move(looks));
}

void CaptionsAhead::Finish() {
    if (!worker_.joinable()) return;
    if (!drawing_) {
        drawing_ = true;
        handed_.set_value({});
    }
    worker_.join();
}

const QImage* CaptionsAhead::Find(const CaptionLook& look) {
    if (!drawing_) return nullptr;
    if (worker_.joinable() && !done_ && meanwhile_) std::exchange(meanwhile_, nullptr)();
    Finish();
    for (std::size_t i = 0; i < looks_.size(); ++i) {
        if (looks_[i] == look) {
            ++found_;
            return &images_[i];
        }
    }
    return nullptr;
}

void CaptionsAhead::Drop() {
    Finish();
    looks_.clear();
    images_.clear();
}

}  // namespace tallimo
