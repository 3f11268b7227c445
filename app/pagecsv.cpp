/*
 * Options page shared by the CSV spreadsheet and the devices list. The constructor restores the
 * data boxes and the two radio groups from settings. Entering the page hides the data boxes unless
 * the type is the spreadsheet. nextId writes the choices into the shared Wizard fields and
 * settings, builds the summary's options text and goes to the summary page.
 */
#include "pagecsv.h"

#include "converter.h"
#include "optionmask.h"
#include "ui_pagecsv.h"
#include "wizard.h"

#include <QLocale>

namespace {
const char KeyCsvSeparator[] = "CsvSeparator";
const char KeyCommaSeparator[] = "CommaSeparator";
const char KeyCsvOptions[] = "CsvOptions";

// Checks the button at the stored index. A missing, non-numeric or out-of-range value leaves the
// group as the form set it.
template <std::size_t N>
void checkStored(const std::array<QRadioButton *, N> &buttons, const QVariant &stored)
{
    bool ok = false;
    const int n = stored.toInt(&ok);
    if (ok && n >= 0 && n < int(N))
        buttons[n]->setChecked(true);
}

// Index of the first checked button, or 0 when none is checked, so the first button is the
// fallback.
template <std::size_t N>
int checkedNumber(const std::array<QRadioButton *, N> &buttons)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (buttons[i]->isChecked())
            return int(i);
    }
    return 0;
}
} // namespace

PageCsv::PageCsv(Wizard *parent)
    : QWizardPage(parent)
    , ui(new Ui::PageCsv)
    , wizard(parent)
{
    setTitle(tr("Configure CSV settings"));
    setSubTitle(tr("Set CSV-specific format options"));
    ui->setupUi(this);

    boxes = {
        {ui->water_checkBox, OptEnvironment},     {ui->checkBox_depth, OptDepth},
        {ui->checkBox_wind, OptWind},             {ui->speed_checkBox, OptSpeedDirection},
        {ui->advengine_checkBox, OptAdvancedEngine}, {ui->log_checkBox, OptLog},
        {ui->rpm_checkBox, OptEngine},            {ui->checkBox_voltage, OptBattery},
        {ui->checkBox_yaw, OptRudderAttitude},    {ui->checkBox_fluid, OptTanks},
        {ui->checkBox_dy, OptLoadCells},
    };
    decimalButtons = {ui->radioButton, ui->radioButton_2, ui->radioButton_3};
    columnButtons = {ui->radioButton_4, ui->radioButton_5};

    checkByBits(boxes, storedOptionWord(wizard->prefs.value(QLatin1String(KeyCsvOptions))));
    checkStored(decimalButtons, wizard->prefs.value(QLatin1String(KeyCsvSeparator)));
    checkStored(columnButtons, wizard->prefs.value(QLatin1String(KeyCommaSeparator)));
}

PageCsv::~PageCsv() = default;

void PageCsv::initializePage()
{
    // The devices list has no data columns; its boxes keep their states.
    const bool spreadsheet = wizard->fileType == FileTypeCsv;
    for (const OptionBox &b : boxes)
        b.box->setVisible(spreadsheet);
}

int PageCsv::nextId() const
{
    // The boxes' bits replace the old data bits, and the unit bits are kept. Every other bit is
    // cleared, such as the log book's new-page bit. Hidden boxes still count, so the devices list
    // keeps the spreadsheet's data choices.
    wizard->optionBits = checkedBits(boxes) | (wizard->optionBits & OptUnitMask);

    wizard->decimalSeparator = checkedNumber(decimalButtons);
    wizard->prefs.setValue(QLatin1String(KeyCsvSeparator), wizard->decimalSeparator);
    wizard->columnSeparator = checkedNumber(columnButtons);
    wizard->prefs.setValue(QLatin1String(KeyCommaSeparator), wizard->columnSeparator);
    wizard->prefs.setValue(QLatin1String(KeyCsvOptions), qulonglong(wizard->optionBits));

    QString separator;
    // Index 0 follows the locale's decimal point, so a locale that writes "," shows ","; 1 forces
    // "." and 2 forces ",".
    switch (wizard->decimalSeparator) {
    case 1:
        separator = QStringLiteral(".");
        break;
    case 2:
        separator = QStringLiteral(",");
        break;
    default:
        separator = QLocale().decimalPoint();
        break;
    }
    // Column index 1 reads as comma; any other index reads as semicolon.
    wizard->optionsText = tr("Decimal separator: ") + separator + QLatin1String("\r\nColumn separator: ")
                          + (wizard->columnSeparator == 1 ? tr("comma") : tr("semicolon")) + QLatin1String("\r\n");
    return Wizard::IdCheck;
}
