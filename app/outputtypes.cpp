/*
 * Maps each output type code to one fixed row that the wizard's pages read. A row holds the page
 * after the output page, the extension, the save filter, the summary name, the interval flag, a
 * member pointer to the type's own Wizard choice, and the rich-text description. Rows are found by
 * index, so their order must follow the type codes. hasInterval is a lookup that returns false on
 * a missing row.
 */
#include "outputtypes.h"

#include "converter.h"
#include "wizard.h"

#include <QtGlobal>

#include <iterator>

// Returns a pointer into a function-local static array, valid for the whole run; callers must
// handle null for an unknown code. Four rows send the wizard straight to the summary page
// (IdCheck). The devices list shares the CSV page (IdCsv) with the spreadsheet type, which is why
// that page hides its data boxes for it.
const WizardOutputType *wizardOutputType(int type)
{
    // By output type code. Every link of a description is a fixed address
    // of this table: nothing the user types reaches the desktop.
    static const WizardOutputType Types[] = {
        {
            // FileTypeGpx
            Wizard::IdGpx,
            "gpx",
            QT_TRANSLATE_NOOP("PageOutput", "GPX Files (*.gpx);;All Files (*)"),
            "GPX (GPS exchange format), tracks",
            true,
            &Wizard::xmlSchema,
            "Files in GPX format may be loaded to <a href='https://earth.google.com/'>Google Earth</a>, Garmin MapSource or other cartoraphic applications and to recent models of Garmin and Raymarine chartplotters.<br><br>"
            "Contains your vessel track with extended sailing conditions data (like weather, engine, etc). Also may contain tracks of nearby vessels with AIS.<br><br>"
            "If the audio recording (PLIX-04 only) was in progress or completed, the track point and/or waypoint will contain the name(s) of the audio file(s) with the record time.",
        },
        {
            // FileTypeCsv
            Wizard::IdCsv,
            "csv",
            QT_TRANSLATE_NOOP("PageOutput", "CSV Files (*.csv);;All Files (*)"),
            "CSV (comma separated values), spreadsheet",
            true,
            &Wizard::decimalSeparator,
            "CSV files may be opened in any spreadsheet program like Microsoft Excel or LibreOffice Calc.<br><br>"
            "You may process data to get <a href='https://www.norvane.example/docs/wind-roses/'>wind roses</a>, speed diagrams, depth graphs, etc.<br><br>"
            "If the audio recording (PLIX-04 only) was in progress or completed, the output file will contain a column with the name(s) of the audio file(s) with the record time.",
        },
        {
            // FileTypeLogBook
            Wizard::IdBook,
            "odt",
            QT_TRANSLATE_NOOP("PageOutput", "ODT Files (*.odt);;All Files (*)"),
            "ODT (open document text), log book",
            true,
            &Wizard::timezoneMin,
            "Auto generation of log book by template. You may open it in Microsoft Word, LibreOffice Write or other text processors.<br><br>"
            "If required, you can modify or create your own template (see chapter 4.3 or the Manual).",
        },
        {
            // FileTypeOpenSkipper
            Wizard::IdCheck,
            "xml",
            QT_TRANSLATE_NOOP("PageOutput", "XML Files (*.xml);;All Files (*)"),
            "OpenSkipper XML file",
            false,
            &Wizard::xmlSchema,
            "OpenSkipper can replay NMEA 2000 recordings on a virtual gauges and has a log viewer which can decode NMEA 2000 messages.<br><br>"
            "It is open source software for Windows, you may download OpenSkipper at: <a href='https://openskipper.org/'>https://openskipper.org/</a>",
        },
        {
            // FileTypeCanBoat
            Wizard::IdCheck,
            "log",
            QT_TRANSLATE_NOOP("PageOutput", "Log Files (*.log);;All Files (*)"),
            "CanBoat / Signal K LOG file",
            false,
            &Wizard::xmlSchema,
            "Marine electronics specialists can use CanBoat analyzer to convert NMEA 2000 data to human readable format.<br><br>"
            "You can learn more about Signal K and CanBoat at <a href='https://signalk.org/'>https://signalk.org/</a> and <a href='https://github.com/canboat/canboat'>https://github.com/canboat/canboat</a>",
        },
        {
            // FileTypeCanLog
            Wizard::IdCheck,
            "can",
            QT_TRANSLATE_NOOP("PageOutput", "CAN Files (*.can);;All Files (*)"),
            "CAN Log (PLIX v5)",
            false,
            &Wizard::xmlSchema,
            "<a href='https://www.norvane.example/wakelog/'>Wakelog</a> can play files in this format in a physical CAN network to demonstrate, test or emulate marine equipment. You use this function at your own risk. This may affect operation of other equipment and even damage it.<br><br>"
            "<a href='https://www.norvane.example/busview/'>Busview</a> can \"play\" .CAN files on the screen of a PC and convert .CAN files to other formats (including .DAT).<br><br>"
            "Note that files in .CAN format can't be processed by PLIX Converter, before that you need to convert them back to .DAT format.",
        },
        {
            // FileTypeDevices
            Wizard::IdCsv,
            "csv",
            QT_TRANSLATE_NOOP("PageOutput", "CSV Files (*.csv);;All Files (*)"),
            "NMEA 2000 Devices List",
            false,
            &Wizard::decimalSeparator,
            "List of all NMEA 2000 devices (with serial numbers, network addresses and other data) installed on the boat, with the actual list of transmitted messages and statistics.<br><br>"
            "Output file format is CSV (comma separated values). These files may be opened in any spreadsheet program.",
        },
    };
    // Seven rows, so FileTypeDevices must be 6. A code added to or dropped from the converter's
    // list breaks the build here. The check counts rows only, so rows in the wrong order still
    // compile and show another type's data.
    static_assert(std::size(Types) == FileTypeDevices + 1, "one row per output type");
    // Casting the size to int keeps the comparison signed, so a negative code is refused by the
    // first test. Example: 6 gives the devices row; 7 or -1 gives null.
    return type >= 0 && type < int(std::size(Types)) ? &Types[type] : nullptr;
}

bool hasInterval(int type)
{
    const WizardOutputType *row = wizardOutputType(type);
    // True only for the first three rows (GPX, CSV, log book); the other four rows and unknown
    // codes give false.
    return row && row->hasInterval;
}
