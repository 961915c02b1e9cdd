// The printed layout of a tape painted on pages: into a PDF file, or onto any paged device
// such as the printer the print dialog chose.
#pragma once

#include <QPageLayout>
#include <optional>
#include <string>

#include "listing/listing.h"

class QPagedPaintDevice;

namespace tallimo {

// Paints the tape's pages on device in a monospaced font, as many lines to a page as its
// page layout holds, each page's foot at its bottom. The pages are laid out in points, so a
// PDF file, a printer and a screen break them at the same rows and put every line at the same
// place to within one of their pixels, whatever their resolution. Needs a running
// QGuiApplication. False when the device refuses to paint or to start a page.
bool PaintListing(QPagedPaintDevice& device, const TapeView& tape);

// The bytes of a PDF document of the tape's pages on paper, its title the document's title;
// no value when Qt could not lay the pages out.
std::optional<std::string> ListingPdf(const TapeView& tape, const std::string& title,
                                      Paper paper = LocalePaper());

// The page the tape is laid out on: the paper, portrait, 20 mm margins.
QPageLayout PageLayoutOf(Paper paper);

}  // namespace tallimo
