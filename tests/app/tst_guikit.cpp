// The widget tests' kit itself: the check that texts show whole finds what a
// person would see clipped, and passes what fits; the dialog canceller.

#include "dialogcanceller.h"
#include "textfit.h"

#include <QDialog>
#include <QLabel>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Long enough that no single line shows it whole in the narrow labels below, and that it wraps
// onto several lines in a word-wrapped label.
const char Long[] = "A sentence long enough to need several lines in a narrow label";

// A table of two columns, a short header over long cells and the other way
// round, fitted to its contents.
QTableWidget *fittedTable(QWidget *parent)
{
    // Column 0 has a short header over long timestamp cells, and column 1 the reverse.
    // resizeColumnsToContents sizes each column for the wider of the two, so every text fits until
    // a test changes a column's width.
    auto *table = new QTableWidget(2, 2, parent);
    table->setHorizontalHeaderLabels({"Time", "A rather long header"});
    for (int row = 0; row < 2; ++row) {
        table->setItem(row, 0, new QTableWidgetItem("2016-02-28 19:58:06"));
        table->setItem(row, 1, new QTableWidgetItem("1"));
    }
    table->resizeColumnsToContents();
    return table;
}
} // namespace

class TstGuiKit : public QObject
{
    Q_OBJECT
private slots:
    void wholeTextsPass();
    void clippedTextsFound_data();
    void clippedTextsFound();
    void cancelsTheShownDialog();
};

// A laid-out window must give no findings. So must a message box of that window, placed entirely
// outside it, checked from either side.
void TstGuiKit::wholeTextsPass()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel(Long);
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addWidget(new QPushButton("Next >"));
    layout->addWidget(fittedTable(&window));
    window.resize(600, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(clippedTexts(&window), QStringList());

    // A box of the window's own, away from it, is a window of its own.
    QMessageBox box(QMessageBox::Information, "Refused", Long, QMessageBox::Ok, &window);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The box is moved 50 pixels beyond the window's bottom-right corner, so none of it overlaps
    // its parent window.
    box.move(window.geometry().right() + 50, window.geometry().bottom() + 50);
    QCOMPARE(clippedTexts(&window), QStringList());
    QCOMPARE(clippedTexts(&box), QStringList());
}

void TstGuiKit::clippedTextsFound_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("found");
    QTest::newRow("one line cut short") << 0 << "needs";
    QTest::newRow("wrapped lines cut off below") << 1 << "needs";
    QTest::newRow("outside its parent") << 2 << "reaches outside";
    QTest::newRow("on top of another") << 3 << "overlaps";
    QTest::newRow("button too narrow") << 4 << "needs";
    QTest::newRow("table cells cut short") << 5 << "column 0 \"Time\": cells need";
    QTest::newRow("table header cut short") << 6 << "column 1 \"A rather long header\": header needs";
    QTest::newRow("table column beyond the table") << 7 << "column 1 \"A rather long header\": reaches outside";
}

// Builds a 300 by 200 window holding a label with Long, then breaks one thing chosen by kind. The
// check must report something, and the joined report must contain found.
void TstGuiKit::clippedTextsFound()
{
    QFETCH(int, kind);
    QFETCH(QString, found);
    QWidget window;
    window.resize(300, 200);
    auto *label = new QLabel(Long, &window);
    switch (kind) {
    case 0:
        label->setGeometry(0, 0, 60, 30);
        break;
    case 1:
        label->setWordWrap(true);
        // The box is one line tall, but word wrap at 100 pixels needs several lines.
        label->setGeometry(0, 0, 100, label->fontMetrics().height());
        break;
    case 2:
        label->setWordWrap(true);
        // The label spans x 250 to 370 in a window 300 wide.
        label->setGeometry(250, 0, 120, 150);
        break;
    case 3: {
        label->setGeometry(0, 0, label->sizeHint().width(), 30);
        auto *other = new QLabel("Another", &window);
        // The second label starts at (10, 5), inside the first label's box.
        other->setGeometry(10, 5, other->sizeHint().width(), 30);
        break;
    }
    case 4: {
        // The label gets its full width and moves below the button, so only the 40-pixel button
        // can be reported.
        label->setGeometry(0, 100, label->sizeHint().width(), 30);
        auto *button = new QPushButton("A rather long button text", &window);
        button->setGeometry(0, 0, 40, 30);
        break;
    }
    case 5:
    case 6:
    case 7: {
        // The label fits, and the window is widened to 600, so the 560-wide table itself lies
        // inside; only its columns are broken.
        label->setGeometry(0, 0, label->sizeHint().width(), 30);
        window.resize(600, 300);
        QTableWidget *table = fittedTable(&window);
        table->setGeometry(0, 40, 560, 150);
        // Kind 5 halves column 0, cutting the timestamps. Kind 6 halves column 1, cutting its long
        // header. Kind 7 makes column 0 500 wide, pushing column 1 past the table's 560-pixel
        // edge.
        if (kind == 5)
            table->setColumnWidth(0, table->columnWidth(0) / 2);
        else if (kind == 6)
            table->setColumnWidth(1, table->columnWidth(1) / 2);
        else
            table->setColumnWidth(0, 500);
        break;
    }
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QStringList problems = clippedTexts(&window);
    QVERIFY2(!problems.isEmpty(), "nothing found");
    QVERIFY2(problems.join('\n').contains(found), qPrintable(problems.join('\n')));
}

void TstGuiKit::cancelsTheShownDialog()
{
    QDialog dialog;
    dialog.setWindowTitle("Asked");
    // The canceller is set up before exec blocks, so the dialog must come back Rejected, with its
    // title recorded.
    DialogCanceller cancel("QDialog");
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(cancel.titles, QStringList{"Asked"});
}

QTEST_MAIN(TstGuiKit)
#include "tst_guikit.moc"
