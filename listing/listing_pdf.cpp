// Painting the printed layout with Qt, and a PDF of it rendered into memory, so that the caller
// writes the file itself and learns of every failed write.
#include "listing/listing_pdf.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include "platform/fixed_face.h"

namespace tallimo {

QPageLayout PageLayoutOf(Paper paper) {
    const QPageSize size(paper == Paper::Letter ? QPageSize::Letter : QPageSize::A4);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                       QPageLayout::Millimeter);
}

bool PaintListing(QPagedPaintDevice& device, const TapeView& tape) {
    QPainter p;
    if (!p.begin(&device)) return false;
    const QFont font = FixedFont(10, false);
    p.setFont(font);
    const QFontMetrics metrics(font, &device);
    const int line_height = metrics.lineSpacing();
    const QRect area = p.viewport();
    // The foot takes the last line and one blank line above it.
    const int lines = area.height() / line_height - 2;
    const std::vector<ListingPage> pages = ListingPages(tape, lines);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0 && !device.newPage()) return false;
        int y = metrics.ascent();
        for (const std::string& line : pages[i].Lines) {
            p.drawText(0, y, QString::fromStdString(line));
            y += line_height;
        }
        const QString foot = QString::fromStdString(pages[i].Foot);
        const int foot_y = area.height() - metrics.descent();
        p.drawText(area.width() - metrics.horizontalAdvance(foot), foot_y, foot);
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
