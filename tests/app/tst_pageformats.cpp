/*
 * Tests the GPX and CSV format pages, which turn check boxes, the schema combo and the separator
 * radio buttons into the wizard's option word, summary text and stored preferences. Each page's
 * nextId returns the id of the following page and also writes the choices into Wizard members
 * (optionBits, optionsText, xmlSchema, decimalSeparator, columnSeparator) and into prefs, so the
 * tests call nextId directly as the step that commits a page. makeWizard is given a map of stored
 * values, which lets a test check that a fresh wizard reads a value back into its widgets. The
 * name-to-bit tables check the bit layout one box at a time.
 */
#include "optionmask.h"
#include "pagecsv.h"
#include "pagegpx.h"
#include "pageoutput.h"
#include "wizardfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLocale>
#include <QRadioButton>
#include <QtTest>

namespace {

// Pairs a check box object name with the one option bit that box must set on its own.
struct BoxBit {
    const char *name;
    uint64_t bit;
};

// The boxes both pages have; there are 11 of them, the same as the CSV page's box count checked in
// eachBoxItsBit.
const BoxBit SharedBoxes[] = {
    {"water_checkBox", OptEnvironment}, {"checkBox_depth", OptDepth},
    {"checkBox_wind", OptWind},         {"speed_checkBox", OptSpeedDirection},
    {"advengine_checkBox", OptAdvancedEngine}, {"log_checkBox", OptLog},
    {"rpm_checkBox", OptEngine},        {"checkBox_voltage", OptBattery},
    {"checkBox_yaw", OptRudderAttitude}, {"checkBox_fluid", OptTanks},
    {"checkBox_dy", OptLoadCells},
};
// The two boxes only the GPX page has; together with SharedBoxes they make its 13.
const BoxBit GpxOnlyBoxes[] = {{"aisfleet_checkBox", OptAisTracks}, {"wpt_checkBox", OptWaypoints}};

// findChildren searches all descendants, hidden boxes included, so boxes nested in group boxes are
// counted too.
QList<QCheckBox *> allBoxes(QWidget *page)
{
    return page->findChildren<QCheckBox *>();
}

// The names are sorted so the comparison does not depend on the order findChildren returns them
// in; the expected lists in the tests are written in sorted order as well.
QStringList checkedNames(QWidget *page)
{
    QStringList names;
    for (QCheckBox *b : allBoxes(page)) {
        if (b->isChecked())
            names << b->objectName();
    }
    names.sort();
    return names;
}

// Ticks each named box without clearing the others, so any box the page restored from settings
// keeps its state.
void check(QWidget *page, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        widget<QCheckBox>(page, n)->setChecked(true);
}

// Scope guard that sets the process-wide default QLocale and puts the earlier one back on
// destruction, so a locale-dependent test cannot affect later tests.
class DefaultLocale
{
public:
    explicit DefaultLocale(const QLocale &l) { QLocale::setDefault(l); }
    ~DefaultLocale() { QLocale::setDefault(previous); }

private:
    // Members are initialised before the constructor body runs, so previous captures the default
    // locale in force before setDefault replaces it.
    QLocale previous;
};

} // namespace

class TstPageFormats : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { useTestSettingsScope(); }

    // Every box carries its own bit, on both pages, and is read back from it.
    void eachBoxItsBit()
    {
        auto w = makeWizard();
        QWidget *gpx = w->page(Wizard::IdGpx);
        QWidget *csv = w->page(Wizard::IdCsv);
        // These counts must equal the table sizes, so a box added to a page without a table row
        // fails here.
        QCOMPARE(allBoxes(gpx).size(), 13);
        QCOMPARE(allBoxes(csv).size(), 11);
        for (QWidget *page : {gpx, csv}) {
            QList<BoxBit> table(std::begin(SharedBoxes), std::end(SharedBoxes));
            if (page == gpx)
                table << GpxOnlyBoxes[0] << GpxOnlyBoxes[1];
            for (const BoxBit &b : table) {
                // Every box is cleared first so exactly one is ticked, and the resulting word must
                // then be that box's bit alone.
                for (QCheckBox *other : allBoxes(page))
                    other->setChecked(false);
                widget<QCheckBox>(page, b.name)->setChecked(true);
                // optionBits is zeroed so bits left from the previous row or another page cannot
                // hide a wrong or missing bit.
                w->optionBits = 0;
                // nextId is the step that writes the ticked boxes into optionBits; its return
                // value is not needed here.
                qobject_cast<QWizardPage *>(page)->nextId();
                QVERIFY2(w->optionBits == b.bit, b.name);
                const char *key = page == gpx ? "GpxOptions" : "CsvOptions";
                // A second wizard is given only that bit, stored under the page's own key, and
                // must tick exactly that one box.
                auto again = makeWizard({{QLatin1String(key), qulonglong(b.bit)}});
                QCOMPARE(checkedNames(again->page(page == gpx ? Wizard::IdGpx : Wizard::IdCsv)),
                         QStringList{QLatin1String(b.name)});
            }
        }
    }

    void gpxSummary_data()
    {
        // flavour is the schema combo index. Each row gives the exact summary text, CRLF line ends
        // included, for one index and one set of ticked boxes. Boxes other than waypoints and AIS,
        // such as depth in the second row, leave the text unchanged.
        QTest::addColumn<int>("flavour");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("text");
        QTest::newRow("Garmin, AIS, no waypoints")
            << 2 << QStringList{"aisfleet_checkBox"}
            << "XML schema: Garmin V3\r\nWaypoints will NOT be created.\r\nAIS tracks will be added.\r\n";
        QTest::newRow("maker's flavour, waypoints")
            << 1 << QStringList{"wpt_checkBox", "checkBox_depth"}
            << "XML schema: Norvane\r\nWaypoins will be created.\r\nAIS tracks will NOT be added.\r\n";
        QTest::newRow("GPX 1.1, nothing") << 0 << QStringList{}
                                         << "XML schema: GPX 1.1\r\nWaypoints will NOT be created.\r\n"
                                            "AIS tracks will NOT be added.\r\n";
        QTest::newRow("Raymarine, both") << 3 << QStringList{"wpt_checkBox", "aisfleet_checkBox"}
                                        << "XML schema: Raymarine\r\nWaypoins will be created.\r\n"
                                           "AIS tracks will be added.\r\n";
    }
    void gpxSummary()
    {
        QFETCH(int, flavour);
        QFETCH(QStringList, boxes);
        QFETCH(QString, text);
        auto w = makeWizard();
        auto *page = qobject_cast<PageGpx *>(w->page(Wizard::IdGpx));
        widget<QComboBox>(page, "schema_comboBox")->setCurrentIndex(flavour);
        for (const QString &b : boxes)
            widget<QCheckBox>(page, b.toLatin1().constData())->setChecked(true);
        // Besides leading to the check page, nextId stores the combo index in xmlSchema and under
        // the XmlSchema preference, and builds optionsText.
        QCOMPARE(page->nextId(), int(Wizard::IdCheck));
        QCOMPARE(w->optionsText, text);
        QCOMPARE(w->xmlSchema, flavour);
        QCOMPARE(w->prefs.value(QStringLiteral("XmlSchema")).toInt(), flavour);
    }

    // Knots, metres, km, Fahrenheit, PSI, gallons on the output page;
    // waypoints, AIS tracks and depth on the GPX page.
    void outputThenGpxComposes()
    {
        // The output page's nextId runs first because it writes the unit bits; the GPX page's
        // nextId then adds its box bits on top without clearing them.
        auto w = makeWizard();
        auto *output = qobject_cast<PageOutput *>(w->page(Wizard::IdOutput));
        for (const char *name : {"radioKnots", "radioMeters", "radioKm", "radioFar", "radioPSI", "radioGal"})
            widget<QRadioButton>(output, name)->setChecked(true);
        auto *gpx = qobject_cast<PageGpx *>(w->page(Wizard::IdGpx));
        check(gpx, {"wpt_checkBox", "aisfleet_checkBox", "checkBox_depth"});
        // fileType 0 makes the output page lead to the GPX page.
        w->fileType = 0;
        QCOMPARE(output->nextId(), int(Wizard::IdGpx));
        gpx->nextId();
        // 0x40E is the whole word expected from those six radio choices and three boxes together,
        // and the same value is stored under GpxOptions.
        QCOMPARE(qulonglong(w->optionBits), qulonglong(0x40E));
        QCOMPARE(w->prefs.value(QStringLiteral("GpxOptions")).toULongLong(), qulonglong(0x40E));
    }

    // The wizard asks for the next page again and again: the word must not grow.
    void compositionIdempotent()
    {
        auto w = makeWizard();
        auto *gpx = qobject_cast<PageGpx *>(w->page(Wizard::IdGpx));
        auto *csv = qobject_cast<PageCsv *>(w->page(Wizard::IdCsv));
        check(gpx, {"checkBox_wind", "wpt_checkBox"});
        check(csv, {"checkBox_depth"});
        // Stale bits of another page, the midnight option and the units.
        const uint64_t start = OptUnitMask | OptNewPageAtMidnight | OptTanks | OptAisTracks;
        w->optionBits = start;
        gpx->nextId();
        const uint64_t once = w->optionBits;
        // After one pass the unit and midnight bits survive, the tanks and AIS bits are dropped
        // because their boxes on this page are unticked, and the page's own wind and waypoint bits
        // are set.
        QCOMPARE(qulonglong(once), qulonglong(OptUnitMask | OptNewPageAtMidnight | OptWind | OptWaypoints));
        gpx->nextId();
        gpx->nextId();
        // Further calls leave the word exactly as the first call left it.
        QCOMPARE(qulonglong(w->optionBits), qulonglong(once));

        w->optionBits = start;
        csv->nextId();
        const uint64_t csvOnce = w->optionBits;
        // The CSV page keeps the unit bits but drops the midnight bit and the GPX-only bits,
        // leaving only its own depth bit.
        QCOMPARE(qulonglong(csvOnce), qulonglong(OptUnitMask | OptDepth));
        csv->nextId();
        QCOMPARE(qulonglong(w->optionBits), qulonglong(csvOnce));
    }

    void gpxRestore_data()
    {
        // Each row holds the stored map, the combo index expected after restore, and the sorted
        // names of the ticked boxes. Indices 7 and -1, and values stored as text, fall back to
        // index 0 and no ticked boxes.
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<int>("flavour");
        QTest::addColumn<QStringList>("checked");
        QTest::newRow("nothing stored") << QVariantMap{} << 0 << QStringList{};
        QTest::newRow("units and midnight check nothing")
            << QVariantMap{{"GpxOptions", qulonglong(OptUnitMask | OptNewPageAtMidnight | 0xFFE00000ull)}} << 0
            << QStringList{};
        QTest::newRow("waypoints and wind")
            << QVariantMap{{"GpxOptions", qulonglong(OptWaypoints | OptWind | OptKnots)}, {"XmlSchema", 3}} << 3
            << QStringList{"checkBox_wind", "wpt_checkBox"};
        QTest::newRow("schema 7") << QVariantMap{{"XmlSchema", 7}} << 0 << QStringList{};
        QTest::newRow("schema -1") << QVariantMap{{"XmlSchema", -1}} << 0 << QStringList{};
        QTest::newRow("schema text") << QVariantMap{{"XmlSchema", "Garmin"}} << 0 << QStringList{};
        QTest::newRow("options text") << QVariantMap{{"GpxOptions", "all"}} << 0 << QStringList{};
        QTest::newRow("schema 2") << QVariantMap{{"XmlSchema", 2}} << 2 << QStringList{};
    }
    void gpxRestore()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(int, flavour);
        QFETCH(QStringList, checked);
        auto w = makeWizard(stored);
        QWidget *page = w->page(Wizard::IdGpx);
        QCOMPARE(widget<QComboBox>(page, "schema_comboBox")->currentIndex(), flavour);
        QCOMPARE(checkedNames(page), checked);
    }

    void csvSummary_data()
    {
        // Each row holds the object names of the decimal and column radio buttons, their expected
        // indices, and the summary text. radioButton, radioButton_2 and radioButton_3 give decimal
        // indices 0, 1 and 2; radioButton_4 and radioButton_5 give column indices 0 and 1.
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("decimalChoice");
        QTest::addColumn<int>("columnChoice");
        QTest::addColumn<QString>("text");
        QTest::newRow("dot, semicolon") << "radioButton_2" << "radioButton_4" << 1 << 0
                                        << "Decimal separator: .\r\nColumn separator: semicolon\r\n";
        QTest::newRow("comma, comma") << "radioButton_3" << "radioButton_5" << 2 << 1
                                      << "Decimal separator: ,\r\nColumn separator: comma\r\n";
        // Index 0 uses the default locale's decimal point, which under the C locale set by the
        // test is a dot.
        QTest::newRow("system (C), semicolon") << "radioButton" << "radioButton_4" << 0 << 0
                                               << "Decimal separator: .\r\nColumn separator: semicolon\r\n";
    }
    void csvSummary()
    {
        QFETCH(QString, decimal);
        QFETCH(QString, column);
        QFETCH(int, decimalChoice);
        QFETCH(int, columnChoice);
        QFETCH(QString, text);
        // The C locale is set for the whole test so the locale choice reads as a dot on every
        // machine; the guard restores the earlier default when the function returns.
        DefaultLocale c(QLocale::c());
        auto w = makeWizard();
        auto *page = qobject_cast<PageCsv *>(w->page(Wizard::IdCsv));
        widget<QRadioButton>(page, decimal.toLatin1().constData())->setChecked(true);
        widget<QRadioButton>(page, column.toLatin1().constData())->setChecked(true);
        QCOMPARE(page->nextId(), int(Wizard::IdCheck));
        QCOMPARE(w->decimalSeparator, decimalChoice);
        QCOMPARE(w->columnSeparator, columnChoice);
        QCOMPARE(w->prefs.value(QStringLiteral("CsvSeparator")).toInt(), decimalChoice);
        QCOMPARE(w->prefs.value(QStringLiteral("CommaSeparator")).toInt(), columnChoice);
        QCOMPARE(w->optionsText, text);

        // Restored by the next run.
        auto again = makeWizard({{"CsvSeparator", decimalChoice}, {"CommaSeparator", columnChoice}});
        QVERIFY(widget<QRadioButton>(again->page(Wizard::IdCsv), decimal.toLatin1().constData())->isChecked());
        QVERIFY(widget<QRadioButton>(again->page(Wizard::IdCsv), column.toLatin1().constData())->isChecked());
    }

    void systemSeparatorFollowsTheDefaultLocale()
    {
        // German writes decimals with a comma, so index 0 must put a comma in the text while the
        // stored choice stays 0 rather than becoming 2.
        DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
        auto w = makeWizard();
        auto *page = qobject_cast<PageCsv *>(w->page(Wizard::IdCsv));
        page->nextId();
        QCOMPARE(w->decimalSeparator, 0);
        QCOMPARE(w->optionsText, QStringLiteral("Decimal separator: ,\r\nColumn separator: semicolon\r\n"));
    }

    void csvRestoreOutOfRange_data()
    {
        // Out-of-range or text values fall back to radioButton and radioButton_4, index 0 in both
        // groups; the last row shows that valid stored indices are kept.
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("column");
        QTest::newRow("decimal 3") << QVariantMap{{"CsvSeparator", 3}} << "radioButton" << "radioButton_4";
        QTest::newRow("decimal -1") << QVariantMap{{"CsvSeparator", -1}} << "radioButton" << "radioButton_4";
        QTest::newRow("column 2") << QVariantMap{{"CommaSeparator", 2}} << "radioButton" << "radioButton_4";
        QTest::newRow("column -1") << QVariantMap{{"CommaSeparator", -1}} << "radioButton" << "radioButton_4";
        QTest::newRow("text") << QVariantMap{{"CsvSeparator", "dot"}, {"CommaSeparator", "x"}} << "radioButton"
                              << "radioButton_4";
        QTest::newRow("decimal 2, column 1") << QVariantMap{{"CsvSeparator", 2}, {"CommaSeparator", 1}}
                                             << "radioButton_3" << "radioButton_5";
    }
    void csvRestoreOutOfRange()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QString, decimal);
        QFETCH(QString, column);
        auto w = makeWizard(stored);
        QWidget *page = w->page(Wizard::IdCsv);
        QVERIFY(widget<QRadioButton>(page, decimal.toLatin1().constData())->isChecked());
        QVERIFY(widget<QRadioButton>(page, column.toLatin1().constData())->isChecked());
        qobject_cast<PageCsv *>(page)->nextId();
        // Whatever was stored, nextId writes a decimal index within 0..2 and a column index within
        // 0..1.
        QVERIFY(w->decimalSeparator >= 0 && w->decimalSeparator <= 2);
        QVERIFY(w->columnSeparator >= 0 && w->columnSeparator <= 1);
    }

    // The devices list hides the data boxes but keeps their bits.
    void devicesListKeepsHiddenBoxes()
    {
        auto w = makeWizard({{"CsvOptions", qulonglong(OptDepth | OptTanks)}});
        auto *page = qobject_cast<PageCsv *>(w->page(Wizard::IdCsv));
        w->show();
        w->fileType = 1;
        // initializePage is the step that shows or hides the boxes, so it is called again after
        // each fileType change.
        page->initializePage();
        for (QCheckBox *b : allBoxes(page))
            QVERIFY(!b->isHidden());
        // With fileType 6 every box is hidden while both separator groups stay visible.
        w->fileType = 6;
        page->initializePage();
        for (QCheckBox *b : allBoxes(page))
            QVERIFY(b->isHidden());
        QVERIFY(!widget<QRadioButton>(page, "radioButton_5")->isHidden());
        QVERIFY(!widget<QRadioButton>(page, "radioButton")->isHidden());
        widget<QRadioButton>(page, "radioButton_5")->setChecked(true);
        // Only OptKnots is set beforehand; nextId must keep that unit bit and add the bits of the
        // boxes restored while hidden, since hidden boxes still count by their checked state.
        w->optionBits = OptKnots;
        page->nextId();
        QCOMPARE(qulonglong(w->optionBits), qulonglong(OptKnots | OptDepth | OptTanks));
        QCOMPARE(w->prefs.value(QStringLiteral("CsvOptions")).toULongLong(), qulonglong(OptKnots | OptDepth | OptTanks));
        QCOMPARE(w->columnSeparator, 1);
        QVERIFY(widget<QCheckBox>(page, "checkBox_depth")->isChecked());
    }
};

QTEST_MAIN(TstPageFormats)
#include "tst_pageformats.moc"
