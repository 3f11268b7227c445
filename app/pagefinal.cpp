/*
 * Shows the closing page after a conversion: the wizard's result text, and buttons that open the
 * output file or its folder with the desktop's default handler, put its path on the clipboard, or
 * start the wizard over. The three file buttons all work from the wizard's outputFile, made
 * absolute by outputPath.
 */
#include "pagefinal.h"

#include "ui_pagefinal.h"

#include "clipboardpath.h"
#include "wizard.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QUrl>

namespace {
const char WatermarkResource[] = ":/introWatermark.png";
} // namespace

PageFinal::PageFinal(Wizard *wizard)
    : QWizardPage(wizard)
    , ui(std::make_unique<Ui::PageFinal>())
    , wizard(wizard)
{
    setPixmap(QWizard::WatermarkPixmap, QPixmap(QLatin1String(WatermarkResource)));
    ui->setupUi(this);
    // The buttons' column takes its share by stretch alone: a fixed minimum
    // narrower than the text (larger fonts, translations) would cut it off.
    ui->copyClipboard->setMinimumWidth(qMax(ui->copyClipboard->minimumWidth(), ui->copyClipboard->sizeHint().width()));
    setLayout(ui->verticalLayout);
}

PageFinal::~PageFinal() = default;

void PageFinal::initializePage()
{
    // Set on each entry to the page, so the label shows the result text of the pass just finished.
    ui->label->setText(tr("The job is succesfully finished.") + QLatin1Char(' ') + wizard->resultText);
}

QString PageFinal::outputPath() const
{
    return QFileInfo(wizard->outputFile).absoluteFilePath();
}

void PageFinal::on_openOutput_clicked()
{
    const QString path = outputPath();
    // When the file has gone since the conversion, the user sees its full path in a message
    // instead.
    if (QFileInfo::exists(path)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        return;
    }
    QMessageBox::information(this, tr("File is not found"), tr("Unable to find output file:\r\n\r\n") + path,
                             QMessageBox::Ok);
}

void PageFinal::on_openFolder_clicked()
{
    // The folder is opened without checking that the file is still in it.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(outputPath()).absolutePath()));
}

void PageFinal::on_copyClipboard_clicked()
{
    QGuiApplication::clipboard()->setText(clipboardPath(outputPath()), QClipboard::Clipboard);
}

void PageFinal::on_newConv_clicked()
{
    wizard->restart();
}
