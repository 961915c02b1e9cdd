// The print dialog and the printed layout painted on the printer it chose.
#include "ui/print_tape.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

#include "listing/listing.h"
#include "listing/listing_pdf.h"

namespace tallimo {

bool DesktopPrintDialog(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName("PrintDialog");
    dialog.setWindowTitle("Print the tape");
    // One layout, on whole pages: no page range or selection to choose.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return dialog.exec() == QDialog::Accepted;
}

Printed PrintTape(QWidget* parent, const State& s, Paper paper, const PrintQuestion& ask) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName("Tallimo tape");
    printer.setCreator("Tallimo");
    printer.setPageLayout(PageLayoutOf(paper));
    if (!ask(parent, printer)) return Printed::Cancelled;
    return PaintListing(printer, ViewOfTape(s, ListingDate())) ? Printed::Done : Printed::Failed;
}

}  // namespace tallimo
