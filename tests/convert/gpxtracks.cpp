/*
 * Reads a GPX file with a streaming XML reader that looks only at start elements. It gathers
 * waypoints and tracks into a GpxDocument, and two cursors attach each nested time, name, cmt or
 * desc element to the point or track it belongs to. A file that cannot be opened, or XML that
 * fails to parse, sets the error text, and whatever was read before the failure is kept.
 */
#include "gpxtracks.h"

#include <QDateTime>
#include <QFile>
#include <QXmlStreamReader>

namespace {
GpxPoint pointFrom(const QXmlStreamAttributes &attributes)
{
    GpxPoint p;
    p.lat = attributes.value(QLatin1String("lat")).toDouble();
    p.lon = attributes.value(QLatin1String("lon")).toDouble();
    return p;
}
} // namespace

GpxDocument readGpx(const QString &path)
{
    GpxDocument doc;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        doc.error = QStringLiteral("cannot open ") + path;
        return doc;
    }
    QXmlStreamReader xml(&file);
    // End elements are not tracked: point is the last wpt or trkpt that started and track is the
    // last trk, and child elements go to whichever of them is set.
    GpxPoint *point = nullptr;
    GpxTrack *track = nullptr;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = xml.name();
        if (name == QLatin1String("wpt")) {
            doc.waypoints << pointFrom(xml.attributes());
            point = &doc.waypoints.last();
        } else if (name == QLatin1String("trk")) {
            doc.tracks << GpxTrack();
            track = &doc.tracks.last();
            // Reset so that a name coming right after a trk start names the track, not the
            // previous point.
            point = nullptr;
        } else if (name == QLatin1String("trkseg") && track) {
            ++track->segments;
        } else if (name == QLatin1String("trkpt") && track) {
            track->points << pointFrom(xml.attributes());
            point = &track->points.last();
        } else if (name == QLatin1String("time") && point) {
            point->timeMs = QDateTime::fromString(xml.readElementText(), Qt::ISODateWithMs).toMSecsSinceEpoch();
        } else if (name == QLatin1String("name")) {
            const QString text = xml.readElementText();
            if (point)
                point->name = text;
            else if (track)
                track->name = text;
        } else if (name == QLatin1String("cmt") && point) {
            point->comment = xml.readElementText();
        } else if (name == QLatin1String("desc") && track && !point) {
            track->description = xml.readElementText();
        }
    }
    if (xml.hasError())
        doc.error = xml.errorString();
    return doc;
}
