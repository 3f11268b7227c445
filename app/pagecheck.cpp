/*
 * Shows a summary of the Wizard's current choices and runs the conversion when the user presses
 * Next. buildText reads the Wizard fields that earlier pages wrote in their nextId: fileType,
 * optionBits, timeInterval, output file, input files, range and optionsText. It also uses the
 * output-type table for the type name and interval, and a separate LogReader for the filter state.
 * The text is rebuilt on each entry to the page. validatePage lets the wizard advance only when
 * the ProgressDialog ends Done.
 */
#include "pagecheck.h"

#include "ui_pagecheck.h"

#include "converter.h"
#include "logreader.h"
#include "optionmask.h"
#include "outputtypes.h"
#include "progressdialog.h"
#include "wizard.h"

#include <QFileInfo>

namespace {
const char RangeFormat[] = "yyyy-MM-dd HH:mm:ss";

constexpr int MinutesPerHour = 60;
constexpr int MinutesPerDay = 24 * MinutesPerHour;

QString typeName(int type)
{
    const WizardOutputType *row = wizardOutputType(type);
    return row ? QLatin1String(row->summaryName) : QString();
}

QString rangeTime(const QDateTime &t)
{
    return t.toString(QLatin1String(RangeFormat));
}
} // namespace

// The largest nonzero unit picks the form, and every form ends in CRLF. Example: 1505 gives 1 day,
// 65 % 1440 / 60 = 1 hour and 5 minutes, so "1.01:05 (days.hh:mm)". 65 gives "01:05 (hh:mm)", and
// 0 gives "0 minutes".
QString durationText(int totalMinutes)
{
    const int days = totalMinutes / MinutesPerDay;
    const int hours = totalMinutes % MinutesPerDay / MinutesPerHour;
    const int minutes = totalMinutes % MinutesPerHour;
    if (days != 0)
        return QString::asprintf("%d.%02d:%02d (days.hh:mm)\r\n", days, hours, minutes);
    if (hours != 0)
        return QString::asprintf("%02d:%02d (hh:mm)\r\n", hours, minutes);
    if (minutes == 1)
        return PageCheck::tr("1 minute\r\n");
    return QString::asprintf("%d minutes\r\n", minutes);
}

PageCheck::PageCheck(Wizard *wizard)
    : QWizardPage(wizard)
    , ui(std::make_unique<Ui::PageCheck>())
    , wizard(wizard)
{
    ui->setupUi(this);
    setLayout(ui->verticalLayout);
}

PageCheck::~PageCheck() = default;

void PageCheck::initializePage()
{
    updateText();
}

bool PageCheck::validatePage()
{
    ProgressDialog dialog(wizard);
    if (dialog.exec() != ProgressDialog::Done) {
        // A stopped run may have removed the output: show it as it now is.
        updateText();
        wizard->resultText.clear();
        return false;
    }
    // A Done dialog without a converter leaves the result text empty.
    wizard->resultText = dialog.converter() ? dialog.converter()->resultText : QString();
    return true;
}

void PageCheck::updateText()
{
    text = buildText();
    ui->textEdit->setPlainText(text);
}

QString PageCheck::buildText() const
{
    const Wizard &w = *wizard;
    QString s = tr("Output file format: ") + typeName(w.fileType);
    // Units and the interval are listed only for the three types whose points or records lie an
    // interval apart.
    if (hasInterval(w.fileType)) {
        s += QLatin1String("\r\nUnits: ") + unitsText();
        s += tr("Interval between points or records") + QString::asprintf(": %lld", qlonglong(w.timeInterval))
             + QLatin1String(" second(s)\r\n");
    }
    s += tr("\r\nOutput file: ") + w.outputFile + QLatin1String("\r\n");
    // Only a regular file counts as existing; a folder at that path is reported as "will be
    // created".
    if (QFileInfo(w.outputFile).isFile())
        s += tr("File is EXIST and will be replaced.\r\n\r\n");
    else
        s += QLatin1String("File doesn't exist and will be created.\r\n\r\n");
    s += tr("Number of input files") + QString::asprintf(": %d\r\n", int(w.files.size()));
    s += tr("Approx. duration: ") + durationText(w.totalMinutes);
    // A range is reported only when both ends are valid; a single valid end reads as all data.
    if (w.rangeStart.isValid() && w.rangeEnd.isValid())
        s += tr("Process data in range from ") + rangeTime(w.rangeStart) + tr(" till ") + rangeTime(w.rangeEnd);
    else
        s += tr("Process all available data.");
    if (!w.optionsText.isEmpty())
        s += QLatin1String("\r\n\r\n") + w.optionsText;
    s += filterText();
    return s;
}

QString PageCheck::unitsText() const
{
    const uint64_t bits = wizard->optionBits;
    QString s;
    // Knots is tested before mph, so knots wins if both bits are set. Each other unit falls back
    // to its second word when its bit is clear.
    if (bits & OptKnots)
        s += tr("knots (speed), ");
    else if (bits & OptMph)
        s += tr("mph (speed), ");
    else
        s += tr("m/s (speed), ");
    s += (bits & OptFeet) ? tr("feet (depth), ") : tr("meters (depth), ");
    s += (bits & OptNauticalMiles) ? tr("nm (distance), ") : tr("kilometers (distance), ");
    s += (bits & OptCelsius) ? tr("Celsius (temperature), ") : tr("Fahrenheit (temperature), ");
    s += (bits & OptKpa) ? tr("kPa (pressure), ") : tr("PSI (pressure), ");
    s += (bits & OptLiters) ? tr("liters (volume)\r\n") : tr("US gallons (volume)\r\n");
    return s;
}

QString PageCheck::filterText() const
{
    // A reader of its own only to learn what "filters.ini" holds.
    LogReader reader(0);
    reader.SetNewFile(QString());
    return QLatin1String("\r\n\r\nFilter mode: ") + reader.GetFilterModeString()
           + QLatin1String("\r\nNumber of loaded filters: ") + QString::asprintf("%i\r\n", int(reader.GetFiltersNumber()));
}
