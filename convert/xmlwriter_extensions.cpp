// The point's quantities as the maker's extension elements, in the reader's
// units (engine hours in hours).

#include "cformat.h"
#include "csvcolumns.h"
#include "loadcells.h"
#include "statrecord.h"
#include "xmlwriter_pointformat.h"

using namespace pointformat;

void XmlWriter::getValuesString(QByteArray &out, const char *name, const double *stat, const char *idElement)
{
    // The id element, when given, sits before Value inside the named element, and the name closes
    // it again. Each statistic is printed with two decimals, e.g.
    // "<nv:Depth><nv:Value>3.20</nv:Value>...</nv:Depth>".
    appendFormat(out, "<nv:%s>%s<nv:Value>%.2f</nv:Value><nv:Min>%.2f</nv:Min><nv:Max>%.2f</nv:Max></nv:%s>", name,
                 idElement, stat[StatAtPoint], stat[StatMin], stat[StatMax], name);
}

void XmlWriter::ExtensionFormat::element(const char *name, const double *stat, const char *idElement)
{
    // The text is built in the buffer returned by newText and handed to addExtension, one element
    // per call.
    QByteArray &text = w.newText();
    getValuesString(text, name, stat, idElement);
    w.addExtension(text);
}

bool XmlWriter::ExtensionFormat::values(const Quantity &q, double *stat)
{
    element(q.element, stat, q.idElement);
    return true;
}

// The unit flag is ignored, so the record is written as it came, with no Fahrenheit conversion.
bool XmlWriter::ExtensionFormat::temperature(const Temperature &q, double *stat, bool)
{
    element(q.element, stat);
    return true;
}

bool XmlWriter::ExtensionFormat::speed(const Speed &q, double *stat, SpeedUnit)
{
    // The speed unit is ignored as well, and the quantity's name serves as the element name.
    element(q.name, stat);
    return true;
}

bool XmlWriter::ExtensionFormat::wind(char kind, double *speed, double *second, double *angle, SpeedUnit)
{
    // Kind 'T' gives TWS and TWD, and 'A' gives AWS and AWA; the angle, when given, is written as
    // TWA.
    const char speedName[] = {kind, 'W', 'S', '\0'};
    const char secondName[] = {kind, 'W', kind == 'T' ? 'D' : 'A', '\0'};
    QByteArray &text = w.newText();
    getValuesString(text, speedName, speed, "");
    getValuesString(text, secondName, second, "");
    if (angle)
        getValuesString(text, "TWA", angle, "");
    w.addExtension(text);
    return true;
}

bool XmlWriter::ExtensionFormat::depth(double *stat, bool)
{
    element("Depth", stat);
    return true;
}

bool XmlWriter::ExtensionFormat::logTrip(double log, double trip, bool)
{
    // The km flag is ignored, so log and trip stay in the unit they came in, the one the notes
    // print as nautical miles.
    w.addExtensionFormat("<nv:Log>%.2f</nv:Log><nv:Trip>%.2f</nv:Trip>\r\n", log, trip);
    return true;
}

bool XmlWriter::ExtensionFormat::trim(double *port, double *starboard)
{
    QByteArray &text = w.newText();
    if (port)
        getValuesString(text, "TrimTabPort", port, "");
    if (starboard)
        getValuesString(text, "TrimTabStbd", starboard, "");
    w.addExtension(text);
    return true;
}

bool XmlWriter::ExtensionFormat::tank(const Tank &tank, int index, double *level, int, bool)
{
    // Tanks are numbered from 1 in the element name, so index 0 is formatted as tank 1.
    element(formatText(tank.element, index + 1).constData(), level);
    return true;
}

bool XmlWriter::ExtensionFormat::audio(int count, const quint32 *files, const quint16 *info)
{
    // Not the shared buffer: every note joins one text.
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        // The low bits are the length in seconds, so 125 gives 02:05; the top bit gives True or
        // False.
        const int length = info[i] & AudioLengthMask;
        appendFormat(text, "<nv:Audio><nv:File>%08i.WAV</nv:File><nv:Length>%02i:%02i</nv:Length>"
                           "<nv:Finished>%s</nv:Finished></nv:Audio>",
                     int(files[i]), length / 60, length % 60, info[i] & AudioFinishedBit ? "True" : "False");
    }
    w.addExtension(text);
    return true;
}

bool XmlWriter::ExtensionFormat::loadCells(const bool *present, const double *values)
{
    // values holds one plain record per load cell, so cell n starts at n * StatSlotsPlain. Column
    // numbers start at 1, hence the - 1 into the name table.
    for (int n = 0; n < LoadCellCount; ++n) {
        // The table's name of a load cell has no blanks, so it makes an element name too.
        if (present[n])
            element((QByteArray("DY_") + CsvColumnNames[loadCellColumn(n) - 1]).constData(), values + n * StatSlotsPlain);
    }
    return true;
}

bool XmlWriter::ExtensionFormat::engines(const EngineRow &row, const Engines &engines, bool chosen)
{
    // Ids follow the engine's position, so with engine 3 missing, engine 4 still carries Id 3.
    static const char *const ids[] = {"<nv:Id>0</nv:Id>", "<nv:Id>1</nv:Id>", "<nv:Id>2</nv:Id>", "<nv:Id>3</nv:Id>"};
    // Only rows marked convertEverywhere (engine hours) convert here; the others stay in metric
    // units whatever was chosen.
    if (row.convert && chosen && row.convertEverywhere)
        convertEngines(row, engines);
    QByteArray &text = w.newText();
    // Each non-null engine is written, not just those up to the first gap as in the notes.
    for (size_t i = 0; i < engines.size(); ++i) {
        if (engines[i])
            getValuesString(text, row.element, engines[i], ids[i]);
    }
    w.addExtension(text);
    return true;
}
