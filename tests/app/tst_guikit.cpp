// The widget tests' kit itself: the check that texts show whole finds what a
// person would see clipped, and passes what fits; the dialog canceller.

#include "dialogcanceller.h"
#include "textfit.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
const char Long[] = "A sentence long enough to need several lines in a narrow label";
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

void TstGuiKit::wholeTextsPass()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel(Long);
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addWidget(new QPushButton("Next >"));
    window.resize(200, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(clippedTexts(&window), QStringList());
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
}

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
        label->setGeometry(0, 0, 100, label->fontMetrics().height());
        break;
    case 2:
        label->setWordWrap(true);
        label->setGeometry(250, 0, 120, 150);
        break;
    case 3: {
        label->setGeometry(0, 0, label->sizeHint().width(), 30);
        auto *other = new QLabel("Another", &window);
        other->setGeometry(10, 5, other->sizeHint().width(), 30);
        break;
    }
    case 4: {
        label->setGeometry(0, 100, label->sizeHint().width(), 30);
        auto *button = new QPushButton("A rather long button text", &window);
        button->setGeometry(0, 0, 40, 30);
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
    DialogCanceller cancel("QDialog");
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(cancel.titles, QStringList{"Asked"});
}

QTEST_MAIN(TstGuiKit)
#include "tst_guikit.moc"
