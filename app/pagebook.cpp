#include "pagebook.h"

#include "converter.h"
#include "filedialogs.h"
#include "optionmask.h"
#include "ui_pagebook.h"
#include "wizard.h"

#include <QFileInfo>

#include <cstdlib>

namespace {
const char KeyTemplate[] = "Template";
const char KeyBookOptions[] = "BookOptions";
const char KeyBookTimezoneMin[] = "BookTimezoneMin";
const char DefaultTemplateName[] = "/logbook.odt";
} // namespace

PageBook::PageBook(Wizard *parent)
    : QWizardPage(parent)
    , ui(new Ui::PageBook)
    , wizard(parent)
{
    setTitle(tr("Configure log book settings"));
    setSubTitle(tr("Set log book specific format options"));
    ui->setupUi(this);

    // Setting the path runs the template check.
    const QString stored = wizard->prefs.value(QLatin1String(KeyTemplate)).toString();
    ui->fileEdit->setText(stored.isEmpty() ? wizard->appDir + QLatin1String(DefaultTemplateName) : stored);

    // Read wide: a hand-edited word beyond 32 bits must not hide the option.
    bool ok = false;
    const qulonglong options = wizard->prefs.value(QLatin1String(KeyBookOptions)).toULongLong(&ok);
    ui->newpageBox->setChecked(ok && (options & OptNewPageAtMidnight));

    const int minutes = wizard->prefs.value(QLatin1String(KeyBookTimezoneMin)).toInt(&ok);
    if (ok) {
        // The spin boxes clamp what they cannot show.
        ui->timezone->setValue(minutes / 60);
        ui->timezone_min->setValue(std::abs(minutes % 60));
    }
}

PageBook::~PageBook() = default;

bool PageBook::isComplete() const
{
    return templateOk;
}

void PageBook::on_fileEdit_textChanged(const QString &text)
{
    templateOk = false;
    // Only regular files reach the archive reader: a folder, a device or a
    // pipe would never be a template and could block the window.
    if (QFileInfo(text).isFile()) {
        Converter checker;
        QString report;
        templateOk = checker.ParseTemplate(text, &report);
        templateRecords = checker.macroSets;
        // Plain text: the report quotes the path and the template's tags.
        ui->textEdit->setPlainText(report.replace(QLatin1String("\r\n"), QLatin1String("\n")));
    } else {
        templateRecords = 0;
        ui->textEdit->setPlainText(tr("File is not found."));
    }
    emit completeChanged();
}

void PageBook::on_browseButton_clicked()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::OpenExistingFile;
    request.folder = QFileInfo(ui->fileEdit->text()).absolutePath();
    request.filter = tr("Open Document Text (*.odt)");
    const QString path = askForFile(this, request);
    if (!path.isEmpty())
        ui->fileEdit->setText(path);
}

int PageBook::nextId() const
{
    wizard->templateFile = ui->fileEdit->text();
    wizard->prefs.setValue(QLatin1String(KeyTemplate), wizard->templateFile);

    if (ui->newpageBox->isChecked())
        wizard->optionBits |= OptNewPageAtMidnight;
    else
        wizard->optionBits &= ~uint64_t(OptNewPageAtMidnight);
    wizard->prefs.setValue(QLatin1String(KeyBookOptions), qulonglong(wizard->optionBits));

    const int hours = ui->timezone->value() * 60;
    wizard->timezoneMin = hours < 0 ? hours - ui->timezone_min->value() : hours + ui->timezone_min->value();
    wizard->prefs.setValue(QLatin1String(KeyBookTimezoneMin), wizard->timezoneMin);

    wizard->optionsText = tr("Logbook template: ") + wizard->templateFile
                          + tr("\r\nNumber of records in template: ") + QString::number(templateRecords)
                          + QLatin1String("\r\n");
    return Wizard::IdCheck;
}
