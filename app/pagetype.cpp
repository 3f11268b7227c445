#include "pagetype.h"

#include "converter.h"
#include "ui_pagetype.h"
#include "wizard.h"

#include <iterator>

namespace {
const char FileTypeKey[] = "FileType";

// One rich text per output type code, shown as it stands. Every link is a
// fixed address of this table: nothing the user types reaches the desktop.
const char *const Descriptions[] = {
    // 0
    "Files in GPX format may be loaded to <a href='https://earth.google.com/'>Google Earth</a>, Garmin MapSource or other cartoraphic applications and to recent models of Garmin and Raymarine chartplotters.<br><br>"
    "Contains your vessel track with extended sailing conditions data (like weather, engine, etc). Also may contain tracks of nearby vessels with AIS.<br><br>"
    "If the audio recording (PLIX-04 only) was in progress or completed, the track point and/or waypoint will contain the name(s) of the audio file(s) with the record time.",
    // 1
    "CSV files may be opened in any spreadsheet program like Microsoft Excel or LibreOffice Calc.<br><br>"
    "You may process data to get <a href='https://www.norvane.example/docs/wind-roses/'>wind roses</a>, speed diagrams, depth graphs, etc.<br><br>"
    "If the audio recording (PLIX-04 only) was in progress or completed, the output file will contain a column with the name(s) of the audio file(s) with the record time.",
    // 2
    "Auto generation of log book by template. You may open it in Microsoft Word, LibreOffice Write or other text processors.<br><br>"
    "If required, you can modify or create your own template (see chapter 4.3 or the Manual).",
    // 3
    "OpenSkipper can replay NMEA 2000 recordings on a virtual gauges and has a log viewer which can decode NMEA 2000 messages.<br><br>"
    "It is open source software for Windows, you may download OpenSkipper at: <a href='https://openskipper.org/'>https://openskipper.org/</a>",
    // 4
    "Marine electronics specialists can use CanBoat analyzer to convert NMEA 2000 data to human readable format.<br><br>"
    "You can learn more about Signal K and CanBoat at <a href='https://signalk.org/'>https://signalk.org/</a> and <a href='https://github.com/canboat/canboat'>https://github.com/canboat/canboat</a>",
    // 5
    "<a href='https://www.norvane.example/wakelog/'>Wakelog</a> can play files in this format in a physical CAN network to demonstrate, test or emulate marine equipment. You use this function at your own risk. This may affect operation of other equipment and even damage it.<br><br>"
    "<a href='https://www.norvane.example/busview/'>Busview</a> can \"play\" .CAN files on the screen of a PC and convert .CAN files to other formats (including .DAT).<br><br>"
    "Note that files in .CAN format can't be processed by PLIX Converter, before that you need to convert them back to .DAT format.",
    // 6
    "List of all NMEA 2000 devices (with serial numbers, network addresses and other data) installed on the boat, with the actual list of transmitted messages and statistics.<br><br>"
    "Output file format is CSV (comma separated values). These files may be opened in any spreadsheet program.",
};
static_assert(std::size(Descriptions) == FileTypeDevices + 1, "one description per output type");

bool isFileType(int code)
{
    return code >= FileTypeGpx && code <= FileTypeDevices;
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
    if (isFileType(index))
        ui->label->setText(QLatin1String(Descriptions[index]));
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
