// The printed tape: the one layout rendered into a PDF and read back with pdftotext, on A4 and
// Letter and at every resolution, and Ctrl+P in the real window, through a stand-in for the
// print dialog that prints to a file and through the desktop's own dialog.
#include <QApplication>
#include <QFile>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <memory>

#include "listing/listing.h"
#include "listing/listing_pdf.h"
#include "platform/fixed_face.h"
#include "tests/support/fake_ports.h"
#include "tests/ui/modal_answer.h"
#include "tests/ui/shown_window.h"
#include "ui/print_tape.h"
#include "ui/window.h"

using tallimo::Amount;
using tallimo::Paper;
using tallimo::TapeView;

namespace {

// What a PDF reader finds in the file, laid out as on the page; pages end in form feeds.
QString PdfText(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return "<pdftotext failed>";
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString PdfPageSize(const QString& pdf) {
    QProcess p;
    p.start("pdfinfo", {pdf});
    if (!p.waitForFinished(30000)) return {};
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        if (line.startsWith("Page size:")) return line.simplified();
    }
    return {};
}

// A word on a page and where the reader finds its box, in points from the page's top left.
struct PlacedWord {
    QString Text;
    double X = 0;
    double Y = 0;
};
using PlacedPages = QList<QList<PlacedWord>>;

PlacedPages PdfWords(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-bbox", pdf, "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    static const QRegularExpression item(
        R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
    PlacedPages pages;
    auto it = item.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(3).isEmpty() && m.captured(0).startsWith("<page")) {
            pages.append(QList<PlacedWord>());
        } else if (!pages.isEmpty()) {
            pages.last().append(
                {m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
        }
    }
    // The reader's order of the words varies with their places: line by line, left to right.
    // Words of one line share their baseline; lines are a pitch apart, words a letter.
    for (QList<PlacedWord>& page : pages) {
        std::sort(page.begin(), page.end(), [](const PlacedWord& a, const PlacedWord& b) {
            return a.Y != b.Y ? a.Y < b.Y : a.X < b.X;
        });
    }
    return pages;
}

// Empty when both have the same words on the same pages, each within tolerance points of its
// place in the other; else the first that is not.
QString PlaceDifference(const PlacedPages& got, const PlacedPages& want, double tolerance) {
    if (want.isEmpty()) return "no words read";
    if (got.size() != want.size())
        return QString("%1 pages against %2").arg(got.size()).arg(want.size());
    for (int p = 0; p < got.size(); ++p) {
        if (got[p].size() != want[p].size())
            return QString("page %1: %2 words against %3")
                .arg(p + 1)
                .arg(got[p].size())
                .arg(want[p].size());
        for (int w = 0; w < got[p].size(); ++w) {
            const PlacedWord& a = got[p][w];
            const PlacedWord& b = want[p][w];
            if (a.Text != b.Text || std::abs(a.X - b.X) > tolerance ||
                std::abs(a.Y - b.Y) > tolerance)
                return QString("page %1: \"%2\" at (%3, %4) against \"%5\" at (%6, %7)")
                    .arg(p + 1)
                    .arg(a.Text)
                    .arg(a.X)
                    .arg(a.Y)
                    .arg(b.Text)
                    .arg(b.X)
                    .arg(b.Y);
        }
    }
    return {};
}

// The numbers of the tape's rows on each page of a listing's text.
QList<QList<int>> RowsOnPages(const QString& text) {
    static const QRegularExpression row(R"(^ *([0-9]+) +\S+ +-?[0-9.]+ +-?[0-9.]+$)",
                                        QRegularExpression::MultilineOption);
    QList<QList<int>> pages;
    for (const QString& page : text.split('\f', Qt::SkipEmptyParts)) {
        pages.append(QList<int>());
        auto it = row.globalMatch(page);
        while (it.hasNext()) pages.last().append(it.next().captured(1).toInt());
    }
    return pages;
}

bool HavePoppler() {
    return !QStandardPaths::findExecutable("pdftotext").isEmpty() &&
           !QStandardPaths::findExecutable("pdfinfo").isEmpty();
}

// A hundred rows k*1.01 and the tax row on their total.
TapeView LongTape() {
    TapeView t;
    for (int i = 1; i <= 100; ++i) {
        t.Rows.push_back({std::to_string(i) + "*1.01", Amount{i * 101 * 100}});
        t.Total = t.Total + t.Rows.back().Ans;
    }
    t.Rows.push_back({"5100.5*.05", Amount{25503 * 100}});
    t.Total = t.Total + t.Rows.back().Ans;
    t.RatePercent = "5";
    t.TaxRate = ".05";
    t.DataFile = "/home/ann/.local/state/tallimo/tallimo10.txt";
    t.Date = "2026-12-24";
    return t;
}

// The first hundred rows of LongTape() as the calculator keeps them.
tallimo::State LongState() {
    const TapeView t = LongTape();
    tallimo::State s;
    for (int i = 0; i < tallimo::kTapeRows; ++i) {
        s.RowEqa[i] = t.Rows[i].Eqa;
        s.RowAns[i] = t.Rows[i].Ans;
        s.TotalAmt = s.TotalAmt + t.Rows[i].Ans;
    }
    s.LastRow = tallimo::kTapeRows - 1;
    s.TaxRate = ".05";
    s.DataPath = "/home/ann/.local/state/tallimo/tallimo10.txt";
    return s;
}

}  // namespace

class PrintTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir out_;

    QString Written(const std::string& bytes, const QString& name) {
        QFile f(out_.filePath(name));
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return f.fileName();
    }

  private slots:
    void initTestCase() {
        if (!HavePoppler()) QSKIP("pdftotext is not installed (bash tools/setup.sh --tests)");
    }

    void theLayoutOnPdfPages_data() {
        QTest::addColumn<int>("paper");
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("pages");
        QTest::newRow("A4") << static_cast<int>(Paper::A4) << "595 x 842 pts (A4)" << 2;
        QTest::newRow("Letter") << static_cast<int>(Paper::Letter) << "612 x 792 pts (letter)" << 2;
    }

    void theLayoutOnPdfPages() {
        QFETCH(int, paper);
        QFETCH(QString, size);
        QFETCH(int, pages);
        const QString pdf = Written(
            tallimo::ListingPdf(LongTape(), "Tallimo tape", static_cast<Paper>(paper)).value(),
            "t.pdf");
        QCOMPARE(PdfPageSize(pdf), "Page size: " + size);
        const QString text = PdfText(pdf);
        const QStringList page_texts = text.split('\f', Qt::SkipEmptyParts);
        QCOMPARE(page_texts.size(), pages);
        for (int p = 0; p < pages; ++p) {
            const QString& page = page_texts[p];
            // The column heading on every page, the foot at its bottom.
            QVERIFY2(page.contains(QRegularExpression("Row +Equation +Answer +Running total")),
                     qPrintable(page));
            QVERIFY2(page.trimmed().endsWith(QString("page %1 of %2").arg(p + 1).arg(pages)),
                     qPrintable(page));
            // The title, date and data file only on the first.
            QCOMPARE(page.contains("Tallimo tape"), p == 0);
        }
        QVERIFY(page_texts[0].contains("2026-12-24"));
        QVERIFY(page_texts[0].contains("Data file: /home/ann/.local/state/tallimo/tallimo10.txt"));
        // Numbered rows with their running totals, in order over the pages.
        QVERIFY(text.contains(QRegularExpression("\\b1 +1\\*1.01 +1.01 +1.01\\b")));
        QVERIFY(text.contains(QRegularExpression("\\b100 +100\\*1.01 +101.00 +5100.50\\b")));
        QVERIFY(text.indexOf("50*1.01") < text.indexOf("51*1.01"));
        const QString last = page_texts.last();
        QVERIFY(last.contains(QRegularExpression("101 +5100.5\\*.05 +255.03 +5355.53")));
        QVERIFY(last.contains(QRegularExpression("Total +5355.53")));
        QVERIFY(last.contains("Tax rate 5 %"));
    }

    // The same rows on every page, and every word at the same place to within a pixel, at the
    // resolution of a screen, of the PDF file and of printers: the layout is made in points and
    // only the places drawn at are rounded to the device's pixels.
    void theSamePagesAtEveryResolution_data() {
        QTest::addColumn<int>("paper");
        QTest::addColumn<int>("firstPageRows");
        // Liberation Mono's lines are 11.33 pt apart at 10 pt: 64 lines on A4's 728.5 pt
        // between the margins and 59 on Letter's 678.6 pt, less the heading and the foot.
        QTest::newRow("A4") << static_cast<int>(Paper::A4) << 58;
        QTest::newRow("Letter") << static_cast<int>(Paper::Letter) << 53;
    }

    void theSamePagesAtEveryResolution() {
        QFETCH(int, paper);
        QFETCH(int, firstPageRows);
        const auto rendered = [&](int dpi) {
            const QString path = out_.filePath(QString("at-%1.pdf").arg(dpi));
            QPdfWriter pdf(path);
            pdf.setResolution(dpi);
            pdf.setPageLayout(tallimo::PageLayoutOf(static_cast<Paper>(paper)));
            return tallimo::PaintListing(pdf, LongTape()) ? path : QString();
        };
        const QString finest = rendered(1200);
        QVERIFY(!finest.isEmpty());
        const QList<QList<int>> rows = RowsOnPages(PdfText(finest));
        QCOMPARE(rows.size(), 2);
        QList<int> all = rows[0] + rows[1];
        QCOMPARE(all.size(), 101);
        for (int i = 0; i < all.size(); ++i) QCOMPARE(all[i], i + 1);
        if (tallimo::FixedFamily() == tallimo::kFixedFamily)
            QCOMPARE(rows[0].last(), firstPageRows);
        const PlacedPages places = PdfWords(finest);
        QVERIFY(places.size() == 2 && places[0].size() > 200);
        for (int dpi : {72, 300, 600}) {
            const QString pdf = rendered(dpi);
            QVERIFY(!pdf.isEmpty());
            QCOMPARE(RowsOnPages(PdfText(pdf)), rows);
            // One pixel of the coarser device: the two places are each rounded by half of one.
            const QString diff = PlaceDifference(PdfWords(pdf), places, 72.0 / dpi);
            QVERIFY2(diff.isEmpty(), qPrintable(QString("at %1 dpi, %2").arg(dpi).arg(diff)));
        }
    }

    // Ctrl+P draws at the printer's resolution and --pdf at 300 dpi: the same text on the same
    // pages, every word at the same place to within a pixel of the PDF file.
    void ctrlPAndPdfLayTheSamePages_data() {
        QTest::addColumn<int>("paper");
        QTest::newRow("A4") << static_cast<int>(Paper::A4);
        QTest::newRow("Letter") << static_cast<int>(Paper::Letter);
    }

    void ctrlPAndPdfLayTheSamePages() {
        QFETCH(int, paper);
        qputenv("SOURCE_DATE_EPOCH", "1798156800");  // both printed on the same day
        const tallimo::State s = LongState();
        const QString printed = out_.filePath("printed.pdf");
        int resolution = 0;
        // What the dialog's "Print to File (PDF)" leaves in the printer.
        const tallimo::Printed done = tallimo::PrintTape(
            nullptr, s, static_cast<Paper>(paper), [&](QWidget*, QPrinter& printer) {
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(printed);
                resolution = printer.resolution();
                return true;
            });
        const QString written =
            Written(tallimo::ListingPdf(tallimo::ViewOfTape(s, tallimo::ListingDate()),
                                        "Tallimo tape", static_cast<Paper>(paper))
                        .value(),
                    "written.pdf");
        qunsetenv("SOURCE_DATE_EPOCH");
        QCOMPARE(done, tallimo::Printed::Done);
        QVERIFY2(resolution != 300, qPrintable(QString::number(resolution)));
        const QString text = PdfText(printed);
        QCOMPARE(text, PdfText(written));
        QCOMPARE(RowsOnPages(text).size(), 2);
        QVERIFY(text.contains("page 2 of 2"));
        const QString diff = PlaceDifference(PdfWords(printed), PdfWords(written), 72.0 / 300);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // Ctrl+P prints the tape in memory: its stored rows, under the heading of its data file.
    void ctrlPPrintsTheTapeInTheWindow() {
        tallimo::ShownWindow s;
        QVERIFY(s.Active());
        tallimo::TallimoWindow& w = *s.W;
        const QString pdf = out_.filePath("window.pdf");
        int asked = 0;
        w.SetPrintQuestion([&](QWidget* parent, QPrinter& printer) {
            ++asked;
            if (parent != &w) return false;
            // What a person choosing "print to file" leaves in the printer.
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        QTest::keyClicks(&w, "12+3\r10/4\r100*.05\r7");
        w.SetPaper(Paper::Letter);  // as --paper letter sets it
        QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(asked, 1);
        QCOMPARE(PdfPageSize(pdf), QString("Page size: 612 x 792 pts (letter)"));
        const QString text = PdfText(pdf);
        QVERIFY2(text.contains("Data file: " + QDir(s.Dir.path()).filePath("tallimo10.txt")),
                 qPrintable(text));
        QVERIFY(text.contains(QRegularExpression("\\b1 +12\\+3 +15.00 +15.00\\b")));
        QVERIFY(text.contains(QRegularExpression("\\b3 +100\\*.05 +5.00 +22.50\\b")));
        QVERIFY(text.contains(QRegularExpression("Total +22.50")));
        QVERIFY(text.contains("Tax rate 5 %"));
        QVERIFY(text.contains("page 1 of 1"));
        QVERIFY(!text.contains(QRegularExpression("\\b4 +7\\b")));  // typed, not entered

        // A file that cannot be written is refused with the error sample.
        w.SetPrintQuestion([&](QWidget*, QPrinter& printer) {
            ++asked;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out_.filePath("no such folder/window.pdf"));
            return true;
        });
        QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(asked, 2);
        QCOMPARE(s.Io.ErrSounds(), 1);

        // During a read-back Ctrl+P does nothing.
        w.Calculator().Reading = tallimo::kOn;
        QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
        w.Calculator().Reading = tallimo::kOff;
        QCOMPARE(asked, 2);
    }

    // The desktop's own dialog opens over the window; cancelled, it prints nothing.
    void ctrlPOpensThePrintDialog() {
        tallimo::ShownWindow s;
        QVERIFY(s.Active());
        tallimo::TallimoWindow& w = *s.W;
        QString title;
        tallimo::ModalAnswer answer(tallimo::PressKey(Qt::Key_Escape),
                                    [&](QWidget* dialog) { title = dialog->windowTitle(); });
        QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(answer.Answered, 1);
        QCOMPARE(answer.Name, QString("PrintDialog"));
        QCOMPARE(title, QString("Print the tape"));
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(s.Io.ErrSounds(), 0);
    }
};

QTEST_MAIN(PrintTest)
#include "print_test.moc"
