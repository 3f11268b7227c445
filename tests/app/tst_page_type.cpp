// The output type page: the stored choice, the descriptions and their links,
// and the choice taken only when the wizard asks for the next page.

#include "pagetype.h"
#include "urlrecorder.h"
#include "wizard.h"

#include <QComboBox>
#include <QLabel>
#include <QSettings>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

namespace {
// Words that only description N holds.
const char *const Marks[] = {
    "Google Earth", "wind roses", "Auto generation of log book", "OpenSkipper can replay",
    "CanBoat analyzer", "physical CAN network", "List of all NMEA 2000 devices",
};

struct Parts {
    QComboBox *combo;
    QLabel *label;
};

Parts partsOf(Wizard &w)
{
    QWizardPage *page = w.page(Wizard::IdType);
    return {page->findChild<QComboBox *>("comboBox"), page->findChild<QLabel *>("label")};
}

// The link targets of a rich text, in order, read by Qt's own HTML reader.
QStringList linksIn(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    QStringList links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isAnchor() && (links.isEmpty() || links.last() != format.anchorHref()))
                links << format.anchorHref();
        }
    return links;
}
// Where the label shows each link: the middle of its text, from the layout of
// the label's own document.
QList<QPoint> linkPoints(const QLabel *label)
{
    QList<QPoint> points;
    const auto *document = label->findChild<QTextDocument *>();
    if (!document)
        return points;
    QString last;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString href = fragment.charFormat().anchorHref();
            if (!fragment.charFormat().isAnchor() || href == last)
                continue;
            last = href;
            const int at = fragment.position() - block.position() + fragment.length() / 2;
            const QTextLine line = block.layout()->lineForTextPosition(at);
            const QPointF point = block.layout()->position() + QPointF(line.cursorToX(at), line.y() + line.height() / 2);
            points << (point + label->contentsRect().topLeft()).toPoint();
        }
    return points;
}
} // namespace

class TstPageType : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void storedType_data();
    void storedType();
    void descriptionFollowsTheCombo();
    void choiceTakenOnlyInNextId();
    void nextOnTheShownPage();
    void linksOpenOnTheDesktop_data();
    void linksOpenOnTheDesktop();
};

void TstPageType::initTestCase()
{
    QCoreApplication::setOrganizationName("Norvane Ltd.");
    QCoreApplication::setApplicationName("PlixConv");
}

void TstPageType::init()
{
    QSettings().clear();
}

void TstPageType::storedType_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: no key
    QTest::addColumn<int>("shown");

    QTest::newRow("absent") << QVariant() << 0;
    QTest::newRow("0") << QVariant(0) << 0;
    QTest::newRow("3") << QVariant(3) << 3;
    QTest::newRow("6") << QVariant(6) << 6;
    QTest::newRow("7") << QVariant(7) << 0;
    QTest::newRow("-1") << QVariant(-1) << 0;
    QTest::newRow("not a number") << QVariant("GPX") << 0;
}

void TstPageType::storedType()
{
    QFETCH(QVariant, stored);
    QFETCH(int, shown);
    if (stored.isValid())
        QSettings().setValue("FileType", stored);

    Wizard w(QStringLiteral("/nowhere"));
    const Parts parts = partsOf(w);
    QCOMPARE(parts.combo->currentIndex(), shown);
    QVERIFY2(parts.label->text().contains(Marks[shown]), qPrintable(parts.label->text()));
    // Reading is all the construction does.
    QCOMPARE(QSettings().value("FileType"), stored);
    QCOMPARE(w.fileType, 0);
}

void TstPageType::descriptionFollowsTheCombo()
{
    Wizard w(QStringLiteral("/nowhere"));
    const Parts parts = partsOf(w);
    QCOMPARE(parts.combo->count(), 7);
    for (int i : {4, 6, 0, 5, 1, 3, 2}) {
        parts.combo->setCurrentIndex(i);
        QVERIFY2(parts.label->text().contains(Marks[i]), qPrintable(QString::number(i)));
    }
}

void TstPageType::choiceTakenOnlyInNextId()
{
    QSettings().setValue("FileType", 1);
    Wizard w(QStringLiteral("/nowhere"));
    const Parts parts = partsOf(w);
    parts.combo->setCurrentIndex(5);
    QCOMPARE(w.fileType, 0);
    QCOMPARE(QSettings().value("FileType").toInt(), 1);

    QCOMPARE(w.page(Wizard::IdType)->nextId(), int(Wizard::IdOutput));
    QCOMPARE(w.fileType, 5);
    QCOMPARE(QSettings().value("FileType").toInt(), 5);
    // Asked again, it writes the same again.
    QCOMPARE(w.page(Wizard::IdType)->nextId(), int(Wizard::IdOutput));
    QCOMPARE(w.fileType, 5);
}

void TstPageType::nextOnTheShownPage()
{
    // The framework asks the shown page for its next page as it sets up its
    // buttons, and again on Next: the choice arrives without a Next.
    Wizard w(QStringLiteral("/nowhere"));
    w.setStartId(Wizard::IdType);
    w.show();
    const Parts parts = partsOf(w);
    parts.combo->setCurrentIndex(6);
    w.next();
    QCOMPARE(w.currentId(), int(Wizard::IdOutput));
    QCOMPARE(w.fileType, 6);
    QCOMPARE(QSettings().value("FileType").toInt(), 6);
    // Back and on again: the member follows the combo each time.
    w.back();
    parts.combo->setCurrentIndex(2);
    w.next();
    QCOMPARE(w.fileType, 2);
    // A wizard built later starts from the stored choice.
    Wizard again(QStringLiteral("/nowhere"));
    QCOMPARE(partsOf(again).combo->currentIndex(), 2);
}

void TstPageType::linksOpenOnTheDesktop_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("links");
    const int counts[] = {1, 1, 0, 1, 2, 2, 0};
    for (int type = 0; type < 7; ++type)
        QTest::addRow("type %d", type) << type << counts[type];
}

void TstPageType::linksOpenOnTheDesktop()
{
    QFETCH(int, type);
    QFETCH(int, links);
    Wizard w(QStringLiteral("/nowhere"));
    w.setStartId(Wizard::IdType);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const Parts parts = partsOf(w);
    parts.combo->setCurrentIndex(type);
    const QString text = parts.label->text();
    const QStringList targets = linksIn(text);
    QCOMPARE(targets.size(), links);
    for (const QString &target : targets) {
        const QUrl url(target, QUrl::StrictMode);
        QVERIFY2(url.isValid() && url.scheme() == "https" && !url.host().isEmpty(), qPrintable(target));
    }

    // Each link in turn, clicked where the label shows it.
    UrlRecorder desktop;
    parts.label->repaint();  // the label lays out its new text as it paints it
    for (const QPoint &at : linkPoints(parts.label)) {
        QTest::mouseMove(parts.label, at);
        QCOMPARE(parts.label->cursor().shape(), Qt::PointingHandCursor);  // the user sees a link there
        QTest::mouseClick(parts.label, Qt::LeftButton, {}, at);
    }
    QStringList opened;
    for (const QUrl &url : desktop.urls)
        opened << url.toString();
    QCOMPARE(opened, targets);
    // The page stays as it was.
    QCOMPARE(w.currentId(), int(Wizard::IdType));
    QCOMPARE(parts.combo->currentIndex(), type);
    QCOMPARE(parts.label->text(), text);
}

QTEST_MAIN(TstPageType)
#include "tst_page_type.moc"
