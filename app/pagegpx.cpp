/*
 * Lets the user choose the GPX schema and the groups of data in the track. The constructor
 * restores both from the wizard's prefs, and nextId writes them back. The check boxes are paired
 * with option bits in boxes. checkByBits and checkedBits convert between the boxes and the bit
 * word. nextId also writes the summary in optionsText and always leads to the check page.
 */
#include "pagegpx.h"

#include "optionmask.h"
#include "ui_pagegpx.h"
#include "wizard.h"

namespace {
const char KeyXmlSchema[] = "XmlSchema";
const char KeyGpxOptions[] = "GpxOptions";
} // namespace

PageGpx::PageGpx(Wizard *parent)
    : QWizardPage(parent)
    , ui(new Ui::PageGpx)
    , wizard(parent)
{
    setTitle(tr("Configure GPX settings"));
    setSubTitle(tr("Set GPX-specific format options"));
    ui->setupUi(this);

    boxes = {
        {ui->water_checkBox, OptEnvironment},     {ui->aisfleet_checkBox, OptAisTracks},
        {ui->checkBox_depth, OptDepth},           {ui->wpt_checkBox, OptWaypoints},
        {ui->checkBox_wind, OptWind},             {ui->speed_checkBox, OptSpeedDirection},
        {ui->advengine_checkBox, OptAdvancedEngine}, {ui->log_checkBox, OptLog},
        {ui->rpm_checkBox, OptEngine},            {ui->checkBox_voltage, OptBattery},
        {ui->checkBox_yaw, OptRudderAttitude},    {ui->checkBox_fluid, OptTanks},
        {ui->checkBox_dy, OptLoadCells},
    };

    checkByBits(boxes, storedOptionWord(wizard->prefs.value(QLatin1String(KeyGpxOptions))));

    bool ok = false;
    const int schema = wizard->prefs.value(QLatin1String(KeyXmlSchema)).toInt(&ok);
    // A stored schema that is not a number, or is outside the combo box's range, leaves the form's
    // default selection.
    if (ok && schema >= 0 && schema < ui->schema_comboBox->count())
        ui->schema_comboBox->setCurrentIndex(schema);
}

PageGpx::~PageGpx() = default;

int PageGpx::nextId() const
{
    // Box bits come from the boxes alone. Of the earlier word, only the bits in OptGpxPageKeep
    // survive. QWizard may call nextId more than once, so these writes run again on each call.
    wizard->optionBits = checkedBits(boxes) | (wizard->optionBits & OptGpxPageKeep);

    wizard->xmlSchema = ui->schema_comboBox->currentIndex();
    wizard->prefs.setValue(QLatin1String(KeyXmlSchema), wizard->xmlSchema);
    // Converted to qulonglong so that the stored value holds the whole 64-bit word.
    wizard->prefs.setValue(QLatin1String(KeyGpxOptions), qulonglong(wizard->optionBits));

    // This summary replaces the one the output page cleared.
    QString text = tr("XML schema: ") + ui->schema_comboBox->currentText() + QLatin1String("\r\n");
    text += (wizard->optionBits & OptWaypoints) ? tr("Waypoins will be created.\r\n")
                                                : tr("Waypoints will NOT be created.\r\n");
    text += (wizard->optionBits & OptAisTracks) ? tr("AIS tracks will be added.\r\n")
                                                : tr("AIS tracks will NOT be added.\r\n");
    wizard->optionsText = text;
    return Wizard::IdCheck;
}
