// Rendering the listing with Qt's PDF engine into memory, so that the caller writes the file
// itself and learns of every failed write.
#include "listing/listing_pdf.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>

#include "platform/fixed_face.h"

namespace tallimo {

std::string ListingPdf(const std::string& listing, const std::string& title) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setTitle(QString::fromStdString(title));
        pdf.setCreator("Tallimo");
        pdf.setResolution(300);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
        QPainter p(&pdf);
        const QFont font = FixedFont(10, false);
        p.setFont(font);
        const QFontMetrics metrics(font, &pdf);
        const int line_height = metrics.lineSpacing();
        const int page_height = pdf.pageLayout().paintRectPixels(pdf.resolution()).height();
        int y = metrics.ascent();
        const QStringList lines = QString::fromStdString(listing).split('\n', Qt::KeepEmptyParts);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i == lines.size() - 1 && lines[i].isEmpty()) break;  // after the last line end
            if (y > page_height) {
                pdf.newPage();
                y = metrics.ascent();
            }
            p.drawText(0, y, lines[i]);
            y += line_height;
        }
    }
    return bytes.toStdString();
}

}  // namespace tallimo
