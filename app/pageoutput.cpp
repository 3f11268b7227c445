/*
 * Collects the output settings: the file name, the interval between points or records, an optional
 * time range and the preferred units. The constructor restores the interval and units from the
 * wizard's prefs. initializePage enables the interval and range controls from the file type and
 * from the file times that PageFiles left in the wizard. isComplete and validatePage decide when
 * Next is allowed. nextId writes everything back to the wizard and prefs, and picks the next page
 * from the output type table.
 */
#include "pageoutput.h"

#include "converter.h"
#include "filedialogs.h"
#include "optionmask.h"
#include "outputtypes.h"
#include "ui_pageoutput.h"
#include "wizard.h"

#include <QFileInfo>
#include <QMessageBox>

namespace {

const char KeyUnits[] = "Units";
const char KeyTimeInterval[] = "TimeInterval";
const char KeySaveFolder[] = "SaveFolder";

enum IntervalUnit { UnitSeconds = 0, UnitMinutes = 1, UnitHours = 2 };

// The save dialog's filters and default suffix: those of the type, GPX's for
// an unknown code.
const WizardOutputType &savedType(int fileType)
{
    const WizardOutputType *type = wizardOutputType(fileType);
    // A code with no row in the table falls back to GPX's row.
    return type ? *type : *wizardOutputType(FileTypeGpx);
}

// Whether an extension belongs to an output type other than `fileType`.
bool isOtherTypesExtension(const QString &extension, int fileType)
{
    bool known = false;
    bool own = false;
    // Walks the table by index until wizardOutputType returns null. With fileType GPX, GPX's own
    // extension gives known and own both true, so the result is false. An extension no row has
    // also gives false.
    for (int type = 0; const WizardOutputType *row = wizardOutputType(type); ++type) {
        if (extension.compare(QLatin1String(row->extension), Qt::CaseInsensitive) == 0) {
            known = true;
            own = own || type == fileType;
        }
    }
    return known && !own;
}

} // namespace

PageOutput::PageOutput(Wizard *parent)
    : QWizardPage(parent)
    , ui(new Ui::PageOutput)
    , wizard(parent)
{
    setTitle(tr("Output file settings"));
    setSubTitle(tr("Choose the name and other settings"));
    ui->setupUi(this);

    restoreInterval();
    wizard->timeInterval = getTimeInterval();
    restoreUnits();
}

PageOutput::~PageOutput() = default;

void PageOutput::restoreInterval()
{
    // Read wide so that a hand-edited value beyond an int still clamps
    // instead of wrapping.
    bool ok = false;
    const qint64 stored = wizard->prefs.value(QLatin1String(KeyTimeInterval)).toLongLong(&ok);
    // A missing value, a non-number or zero leaves the form's defaults.
    if (!ok || stored == 0)
        return;
    qint64 value = stored;
    int unit = UnitSeconds;
    // The largest unit that divides exactly is chosen: 7200 shows as 2 hours, 120 as 2 minutes and
    // 90 as 90 seconds.
    if (stored > 3599 && stored % 3600 == 0) {
        unit = UnitHours;
        value = stored / 3600;
    } else if (stored > 59 && stored % 60 == 0) {
        unit = UnitMinutes;
        value = stored / 60;
    }
    ui->timeBox->setCurrentIndex(unit);
    // Clamped to the spin box's range before narrowing to int, so an out-of-range value shows as
    // the nearest limit.
    ui->spinBox->setValue(int(qBound<qint64>(ui->spinBox->minimum(), value, ui->spinBox->maximum())));
}

void PageOutput::restoreUnits()
{
    bool ok = false;
    // DefaultUnits serves both when the key is missing and when its value does not convert.
    uint64_t units = wizard->prefs.value(QLatin1String(KeyUnits), qulonglong(DefaultUnits)).toULongLong(&ok);
    if (!ok)
        units = DefaultUnits;
    // If both speed bits are set, knots win over mph.
    if (units & OptKnots)
        ui->radioKnots->setChecked(true);
    else if (units & OptMph)
        ui->radioMph->setChecked(true);
    else
        ui->radioMs->setChecked(true);
    // For each of the other pairs, a cleared bit checks its button. A set bit leaves the pair as
    // the form has it.
    if (!(units & OptFeet))
        ui->radioMeters->setChecked(true);
    if (!(units & OptNauticalMiles))
        ui->radioKm->setChecked(true);
    if (!(units & OptCelsius))
        ui->radioFar->setChecked(true);
    if (!(units & OptKpa))
        ui->radioPSI->setChecked(true);
    if (!(units & OptLiters))
        ui->radioGal->setChecked(true);
}

uint64_t PageOutput::unitBits() const
{
    // Only the chosen units that have a bit add one. m/s, meters, km, Fahrenheit, PSI and gallons
    // add none, which is the reverse of restoreUnits.
    uint64_t bits = 0;
    if (ui->radioKnots->isChecked())
        bits |= OptKnots;
    else if (ui->radioMph->isChecked())
        bits |= OptMph;
    if (ui->radioFeets->isChecked())
        bits |= OptFeet;
    if (ui->radioNM->isChecked())
        bits |= OptNauticalMiles;
    if (ui->radioCelsius->isChecked())
        bits |= OptCelsius;
    if (ui->radioKPA->isChecked())
        bits |= OptKpa;
    if (ui->radioLiter->isChecked())
        bits |= OptLiters;
    return bits;
}

qint64 PageOutput::getTimeInterval() const
{
    const qint64 value = ui->spinBox->value();
    // Example: 5 with the minutes unit gives 300. The value is widened to qint64 before it is
    // multiplied.
    switch (ui->timeBox->currentIndex()) {
    case UnitMinutes:
        return value * 60;
    case UnitHours:
        return value * 3600;
    default:
        return value;
    }
}

void PageOutput::initializePage()
{
    const bool interval = hasInterval(wizard->fileType);
    ui->spinBox->setEnabled(interval);
    ui->timeBox->setEnabled(interval);

    // A range needs both a start and an end from the file list. filesChanged resets the date
    // editors only after the list changed, so a range the user edited survives a return to this
    // page.
    if (wizard->filesStart.isValid() && wizard->filesEnd.isValid()) {
        ui->radioInt->setEnabled(true);
        if (wizard->filesChanged) {
            ui->dateStart->setDateTime(wizard->filesStart);
            ui->dateEnd->setDateTime(wizard->filesEnd);
            wizard->filesChanged = false;
        }
    } else {
        // Without file times, the whole recording is the only choice.
        ui->radioAll->setChecked(true);
        ui->radioInt->setEnabled(false);
    }

    const QString name = ui->fnameEdit->text();
    // A name whose extension belongs to another output type is cleared. A name with the current
    // type's extension, or with no known one, is kept.
    if (!name.isEmpty() && isOtherTypesExtension(QFileInfo(name).suffix(), wizard->fileType))
        ui->fnameEdit->clear();

    // The enabled controls and the name may have changed here, so Next is checked again.
    emit completeChanged();
}

void PageOutput::on_browseButton_clicked()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::SaveFile;
    request.title = tr("Save As...");
    request.folder = wizard->prefs.value(QLatin1String(KeySaveFolder)).toString();
    request.filter = tr(savedType(wizard->fileType).saveFilter);
    request.defaultSuffix = QLatin1String(savedType(wizard->fileType).extension);
    const QString path = askForFile(this, request);
    // An empty path from askForFile clears the name field and leaves the saved folder as it was.
    ui->fnameEdit->setText(path);
    if (!path.isEmpty())
        wizard->prefs.setValue(QLatin1String(KeySaveFolder), QFileInfo(path).absolutePath());
}

bool PageOutput::isComplete() const
{
    // With a range chosen, Next stays off for an empty range. It also stays off for a range
    // shorter than the interval, for types that use one. Example: 10:00 to 10:00:30 with a 60 s
    // interval gives 30 < 60.
    if (!ui->radioAll->isChecked()) {
        const qint64 seconds = ui->dateStart->dateTime().secsTo(ui->dateEnd->dateTime());
        if (seconds == 0)
            return false;
        if (hasInterval(wizard->fileType) && seconds < wizard->timeInterval)
            return false;
    }
    return !ui->fnameEdit->text().isEmpty();
}

bool PageOutput::validatePage()
{
    // A folder cannot be opened as the output: refused here rather than at
    // the end of the wizard, when the conversion starts.
    const QString name = ui->fnameEdit->text();
    if (QFileInfo(name).isDir()) {
        QMessageBox::information(this, tr("Wrong output file name"),
                                 tr("Output file name is the name of an existing folder:\r\n\r\n") + name +
                                     tr("\r\n\r\nPlease, correct output file name."),
                                 QMessageBox::Ok);
        return false;
    }
    // Only the log book type needs a whole number of minutes, at least one: 60 and 120 pass, 90
    // and 30 do not.
    if (wizard->fileType != FileTypeLogBook)
        return true;
    const qint64 interval = getTimeInterval();
    if (interval > 59 && interval % 60 == 0)
        return true;
    QMessageBox::information(this, tr("Wrong interval between records"),
                             tr("Time interval between log book records should be multiple of one minute. "
                                "Please, correct time interval."),
                             QMessageBox::Ok);
    return false;
}

int PageOutput::nextId() const
{
    // Cleared here so that the format page that follows, such as the GPX page, writes its own
    // summary.
    wizard->optionsText.clear();

    // The option word starts afresh from the unit buttons, and later pages add their bits to it.
    wizard->optionBits = unitBits();
    wizard->prefs.setValue(QLatin1String(KeyUnits), qulonglong(wizard->optionBits));

    wizard->outputFile = ui->fnameEdit->text();
    if (!wizard->outputFile.isEmpty())
        wizard->prefs.setValue(QLatin1String(KeySaveFolder), QFileInfo(wizard->outputFile).absolutePath());

    wizard->timeInterval = getTimeInterval();
    wizard->prefs.setValue(QLatin1String(KeyTimeInterval), qlonglong(wizard->timeInterval));

    if (ui->radioAll->isChecked()) {
        wizard->rangeStart = QDateTime();
        wizard->rangeEnd = QDateTime();
    } else {
        wizard->rangeStart = ui->dateStart->dateTime();
        wizard->rangeEnd = ui->dateEnd->dateTime();
    }

    const WizardOutputType *type = wizardOutputType(wizard->fileType);
    // A type with no row goes straight to the check page.
    return type ? type->nextPage : Wizard::IdCheck;
}

void PageOutput::on_radioAll_toggled(bool checked)
{
    ui->dateStart->setEnabled(!checked);
    ui->dateEnd->setEnabled(!checked);
    // The date editors are usable only when a range is chosen.
    emit completeChanged();
}

void PageOutput::on_fnameEdit_textChanged(const QString &)
{
    emit completeChanged();
}

void PageOutput::on_fnameEdit_editingFinished()
{
    emit completeChanged();
}

void PageOutput::on_spinBox_valueChanged(int)
{
    // Kept current on each change because isComplete compares the range with wizard->timeInterval,
    // not with the spin box.
    wizard->timeInterval = getTimeInterval();
    emit completeChanged();
}

void PageOutput::on_timeBox_currentIndexChanged(int)
{
    wizard->timeInterval = getTimeInterval();
    emit completeChanged();
}

void PageOutput::on_dateStart_dateTimeChanged(const QDateTime &)
{
    emit completeChanged();
}

void PageOutput::on_dateEnd_dateTimeChanged(const QDateTime &)
{
    emit completeChanged();
}
