#include "pagetype.h"

#include "converter.h"
#include "outputtypes.h"
#include "ui_pagetype.h"
#include "wizard.h"

namespace {
const char FileTypeKey[] = "FileType";

bool isFileType(int code)
{
    return wizardOutputType(code) != nullptr;
}
} // namespace

PageType::PageType(Wizard *parent)
    : QWizardPage(parent)
    , ui(std::make_unique<Ui::PageType>())
    , wizard(parent)
{
    setTitle(tr("Select output file type"));
    setSubTitle(tr(" You may create tracks, spreadsheets, a log book, etc."));
    ui->setupUi(this);
    // The form keeps both layouts in helper widgets; the page and the group
    // box must own them so that the description follows the window's size.
    setLayout(ui->verticalLayout);
    ui->groupBox->setLayout(ui->verticalLayout_2);

    bool ok = false;
    const int stored = wizard->prefs.value(QLatin1String(FileTypeKey), FileTypeGpx).toInt(&ok);
    if (ok && isFileType(stored))
        ui->comboBox->setCurrentIndex(stored);
    // Selecting the entry that is already current sends no signal.
    updateText(ui->comboBox->currentIndex());
}

PageType::~PageType() = default;

void PageType::updateText(int index)
{
    if (const WizardOutputType *type = wizardOutputType(index))
        ui->label->setText(QLatin1String(type->description));
}

void PageType::on_comboBox_currentIndexChanged(int index)
{
    updateText(index);
}

int PageType::nextId() const
{
    wizard->fileType = ui->comboBox->currentIndex();
    wizard->prefs.setValue(QLatin1String(FileTypeKey), wizard->fileType);
    return Wizard::IdOutput;
}
