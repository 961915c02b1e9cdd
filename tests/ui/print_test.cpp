// The printed tape: the one layout rendered into a PDF and read back with pdftotext, on A4 and
// Letter, and Ctrl+P in the real window, through a stand-in for the print dialog that prints
// to a file and through the desktop's own dialog.
#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "listing/listing.h"
#include "listing/listing_pdf.h"
#include "tests/support/fake_ports.h"
#include "tests/ui/modal_answer.h"
#include "tests/ui/shown_window.h"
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
