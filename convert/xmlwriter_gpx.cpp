// The GPX document frame: head, tracks, segments, points and the closing tag.

#include "cformat.h"
#include "maker.h"
#include "platformtime.h"
#include "xmlwriter_pointformat.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr char XsiNamespace[] = "http://www.w3.org/2001/XMLSchema-instance";
constexpr char Gpx11Namespace[] = "http://www.topografix.com/GPX/1/1";
constexpr char Gpx11Schema[] = "http://www.topografix.com/GPX/1/1/gpx.xsd";
constexpr char GarminV3Namespace[] = "http://www.garmin.com/xmlschemas/GpxExtensions/v3";
constexpr char GarminV3Schema[] = "http://www.garmin.com/xmlschemas/GpxExtensionsv3.xsd";
constexpr char RaymarineNamespace[] = "http://www.raymarine.com";
constexpr char RaymarineSchema[] = "http://www.raymarine.com/gpx_schema/RaymarineGPXExtensions.xsd";
constexpr char MakerNamespacePath[] = "GPXExtensions/v1";
constexpr char MakerSchemaPath[] = "GPXExtensionsv1.xsd";
constexpr char CreatorPrefix[] = "Wakelog Converter - ";
constexpr char DocumentEnd[] = "</gpx>";
constexpr unsigned short MsPerSecond = 1000;
constexpr double HalfCircle = 180;

// The namespace declaration and the start of xsi:schemaLocation, which the
// GPX namespace and schema then complete.
QByteArray flavourText(WriterFormat writerFormat)
{
    // Returns the prefix's xmlns declaration and opens xsi:schemaLocation with its namespace and
    // schema pair. It leaves a trailing space so beginGpx can add the GPX pair and close the
    // quote.
    auto extension = [](const char *prefix, const QByteArray &ns, const QByteArray &schema) {
        return "xmlns:" + QByteArray(prefix) + "=\"" + ns + "\" xsi:schemaLocation=\"" + ns + ' ' + schema + ' ';
    };
    switch (writerFormat) {
    case WriterFormat::GpxExtended:
        return extension("nv", QByteArray(MakerWebAddress) + MakerNamespacePath,
                         QByteArray(MakerWebAddress) + MakerSchemaPath);
    case WriterFormat::GpxGarminV3:
        return extension("gpxx", GarminV3Namespace, GarminV3Schema);
    case WriterFormat::GpxRaymarine:
        return extension("raymarine", RaymarineNamespace, RaymarineSchema);
    // Plain GPX 1.1 and the table have no extension namespace, so only the attribute is opened.
    default:
        return "xsi:schemaLocation=\"";
    }
}

// Whole seconds in `ms` go to `time`: a time is written with three digits of
// milliseconds, whatever a caller computed.
void carrySeconds(qint64 &time, unsigned short &ms)
{
    // For example, time 100 with ms 2500 becomes time 102 with ms 500.
    time += ms / MsPerSecond;
    ms %= MsPerSecond;
}

void appendUtcTime(QByteArray &out, const std::tm &t, unsigned short ms)
{
    appendDateTime(out, t, 'T', ms);
    out += 'Z';
}

} // namespace

bool XmlWriter::Begin(qint64 time, unsigned short ms)
{
    // A format the writer does not know makes a GPX 1.1 document.
    if (int(writerFormat) < FormatGpx11 || int(writerFormat) > FormatCsv) {
        // The point format is rebuilt too, so the Add* operations follow the replaced format.
        writerFormat = WriterFormat::Gpx11;
        pointFormat = makePointFormat(*this, writerFormat);
    }
    // A closed output fails before anything is written.
    if (!output->isOpen())
        return false;
    // A table writes only its header line, with the separator chosen by the semicolon flag, and
    // skips the GPX head.
    if (table())
        return write(csvHeader(semicolon ? ';' : ','), TargetMain);
    return beginGpx(time, ms);
}

bool XmlWriter::beginGpx(qint64 time, unsigned short ms)
{
    // Carrying first keeps the broken-down time and the printed milliseconds consistent. If the
    // time cannot be broken down, nothing is written and false is returned.
    carrySeconds(time, ms);
    std::tm t;
    if (!utcBrokenDown(time, &t))
        return false;
    QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    head += "<gpx xmlns:xsi=\"" + QByteArray(XsiNamespace) + "\" version=\"1.1\" \r\n";
    head += "creator=\"" + QByteArray(CreatorPrefix) + MakerHost + "\"\r\n";
    head += "xmlns=\"" + QByteArray(Gpx11Namespace) + "\"\r\n";
    head += flavourText(writerFormat);
    // Completes schemaLocation with the GPX 1.1 pair, then closes the quote and the gpx start tag.
    head += QByteArray(Gpx11Namespace) + ' ' + Gpx11Schema + "\">";
    head += "<metadata><time>";
    // The document time is written in UTC with milliseconds and a Z suffix.
    appendUtcTime(head, t, ms);
    head += "</time></metadata>\r\n";
    return write(head, TargetMain);
}

bool XmlWriter::BeginTrack(const QString &name)
{
    // Tables have no tracks, so each structure call returns true for them without writing.
    if (table())
        return true;
    // The name is escaped with quoteXml before UTF-8 encoding.
    return write("<trk><name>" + quoteXml(name).toUtf8() + "</name>\r\n", TargetTrack);
}

bool XmlWriter::InsertDescription(const QString &text)
{
    if (table())
        return true;
    return insertTag(QStringLiteral("desc"), text, TargetTrack, true);
}

bool XmlWriter::InsertComment(const QString &text)
{
    if (table())
        return true;
    return insertTag(QStringLiteral("cmt"), text, TargetTrack, true);
}

bool XmlWriter::BeginSegment(const QString &fileName)
{
    if (table())
        return true;
    const QByteArray name = quoteXml(fileName).toUtf8();
    // Cleared at each segment so a file name never carries over. Only the extended format with a
    // non-empty name keeps one, and EndSegment writes it before </trkseg>.
    segmentExt.clear();
    if (writerFormat == WriterFormat::GpxExtended && !name.isEmpty())
        segmentExt = "<extensions><nv:FileName>" + name + "</nv:FileName></extensions>";
    return write("<trkseg>\r\n", TargetTrack);
}

bool XmlWriter::EndSegment()
{
    if (table())
        return true;
    return write(segmentExt + "</trkseg>\r\n", TargetTrack);
}

bool XmlWriter::EndTrack()
{
    if (table())
        return true;
    return write("</trk>\r\n", TargetTrack);
}

bool XmlWriter::BeginPoint(double lat, double lon)
{
    if (table()) {
        // Each cell starts as NaN, so a quantity that no Add* call fills stays NaN in the row. The
        // position is set here, and the time and audio texts are reset.
        std::fill(std::begin(cells), std::end(cells), std::nan(""));
        cells[cellOf(ColLatitude)] = lat;
        cells[cellOf(ColLongitude)] = lon;
        csvTime.resize(0);
        csvAudio.resize(0);
        return true;
    }
    // The previous point's texts are emptied here; Add* operations append to them until EndPoint.
    for (QByteArray *buffer : {&trkExt, &trkCmt, &wptExt, &wptCmt, &pointEle, &pointTime, &pointName})
        buffer->resize(0);
    trackPointNamed = false;

    QByteArray &text = newText();
    text += "<trkpt ";
    // GPX longitudes end before +180: the antimeridian is written as -180.
    appendFormat(text, "lat=\"%.9f\" lon=\"%.9f\">", lat, lon == HalfCircle ? -HalfCircle : lon);
    // The track point's start tag goes out first; with waypoints the same text is reused for the
    // waypoint.
    if (!write(text, TargetTrack))
        return false;
    if (!waypointMode)
        return true;
    // sizeof counts the terminating zero, so the 7 characters "<trkpt " are replaced by "<wpt "
    // and the attributes stay.
    text.replace(0, int(sizeof "<trkpt ") - 1, "<wpt ");
    return write(text, TargetMain);
}

bool XmlWriter::AddPointTime(qint64 time, unsigned short ms)
{
    carrySeconds(time, ms);
    std::tm t;
    if (table()) {
        // Tables get local time with a space separator and no milliseconds.
        if (!localBrokenDown(time, &t))
            return false;
        csvTime.resize(0);
        appendDateTime(csvTime, t, ' ');
        return true;
    }
    // After the waypoints (the AIS targets' tracks) a point carries its time only.
    trackPointNamed = !waypointsFinished && writerFormat != WriterFormat::GpxGarminV3;
    pointName.resize(0);
    // Names use local time with milliseconds. Waypoints always get one, track points only while
    // trackPointNamed.
    if (waypointMode || trackPointNamed) {
        if (!localBrokenDown(time, &t))
            return false;
        pointName += "<name>";
        appendDateTime(pointName, t, ' ', ms);
        pointName += "</name>";
    }
    // The time element is UTC even when the name shows local time.
    if (!utcBrokenDown(time, &t))
        return false;
    pointTime.resize(0);
    pointTime += "<time>";
    appendUtcTime(pointTime, t, ms);
    pointTime += "</time>";
    return true;
}

bool XmlWriter::EndPoint()
{
    return table() ? endCsvRow() : endGpxPoint();
}

bool XmlWriter::endGpxPoint()
{
    // An empty comment or extension text is left out rather than written as an empty element.
    auto appendNotes = [this](const QByteArray &cmt, const QByteArray &ext) {
        if (!cmt.isEmpty()) {
            pointText += "<cmt>";
            pointText += cmt;
            pointText += "</cmt>\r\n";
        }
        if (!ext.isEmpty()) {
            pointText += "<extensions>";
            pointText += ext;
            pointText += "</extensions>\r\n";
        }
    };
    // The waypoint, which has no time element, is closed before the track point: elevation, name,
    // then the comment and extensions from the wpt buffers.
    if (waypointMode) {
        pointText.resize(0);
        pointText += pointEle;
        pointText += pointName;
        appendNotes(wptCmt, wptExt);
        pointText += "</wpt>\r\n";
        if (!write(pointText, TargetMain))
            return false;
    }
    pointText.resize(0);
    // The track point's children follow in the order elevation, time, name, comment, extensions.
    pointText += pointEle;
    pointText += pointTime;
    if (trackPointNamed)
        pointText += pointName;
    appendNotes(trkCmt, trkExt);
    pointText += "</trkpt>\r\n";
    return write(pointText, TargetTrack);
}

bool XmlWriter::endGpx(const Commit &commit)
{
    if (!output->isOpen())
        return false;
    // Only a whole document takes the output's name.
    return write(DocumentEnd, TargetMain) && commit(*output);
}
