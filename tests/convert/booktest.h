/*
 * Shared helpers for the log book tests. BookProbe makes Converter's log book members reachable
 * from test code. contentXml wraps a page body in an OpenDocument content.xml. The two
 * writeTemplate overloads zip entries into a template archive. documentContent reads content.xml
 * back out of a filled document so its text can be checked.
 */
#pragma once
// Shared bits of the log book tests: a probe that opens the converter's log
// book members, and template archives written from a content text.

#include "converter.h"
#include "unzip.h"
#include "zipbuilder.h"

#include <QBuffer>

#include <QByteArray>
#include <QFile>
#include <QString>

// Each using-declaration in this public section lets the tests call a Converter member directly;
// this works for members that Converter declares protected or public.
class BookProbe : public Converter
{
public:
    using Converter::Converter;
    using Converter::countTemplates;
    using Converter::countTemplatesN;
    using Converter::cruiseRun;
    using Converter::dayStartMotorMinutes;
    using Converter::fuelCapacity1;
    using Converter::fuelLevel1;
    using Converter::haveMotorhoursForThisPage;
    using Converter::lastRowTime;
    using Converter::logLast;
    using Converter::logStart;
    using Converter::motorMinutes;
    using Converter::motorTime;
    using Converter::optionBits;
    using Converter::pageBattery1;
    using Converter::pageStartTime;
    using Converter::pageTemplate;
    using Converter::replace;
    using Converter::resetLogBookPages;
    using Converter::runStartLat;
    using Converter::runStartLon;
    using Converter::setPageTotals;
    using Converter::setempty;
    using Converter::sv;
    using Converter::svd0;
    using Converter::svd1;
    using Converter::sv02i;
    using Converter::sv03i;
    using Converter::templatesUnitsOptions;
    using Converter::timezoneMin;
    using Converter::zoneSeconds;
};

// A template's content.xml around a page body.
inline QByteArray contentXml(const QByteArray &body)
{
    // The body is placed inside office:body, so it can use the office and text prefixes declared
    // on the root element.
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                             "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
                             "<office:body>")
           + body + QByteArrayLiteral("</office:body></office:document-content>");
}

// Writes an archive holding these entries (name, content), deflated.
inline bool writeTemplate(const QString &path, const QList<QPair<QByteArray, QByteArray>> &entries)
{
    // Entries are added in the order given, each one deflated; finish then returns the bytes of
    // the whole archive.
    ZipBuilder b;
    for (const auto &e : entries)
        b.add(ZipBuilder::deflated(e.first, e.second));
    QFile f(path);
    // Returns false when the file cannot be opened, when write reports an error (-1), or when the
    // flush fails.
    return f.open(QIODevice::WriteOnly) && f.write(b.finish()) >= 0 && f.flush();
}

inline bool writeTemplate(const QString &path, const QByteArray &content)
{
    // A minimal text document: the mimetype entry first, then content.xml with the given text.
    return writeTemplate(path, {{QByteArrayLiteral("mimetype"), QByteArrayLiteral("application/vnd.oasis.opendocument.text")},
                                {QByteArrayLiteral("content.xml"), content}});
}

// The content.xml of a filled document; empty when it cannot be read.
inline QString documentContent(const QString &odt)
{
    UnZip unzip;
    QBuffer buffer;
    // The buffer must be open for writing before extractFile can fill it with the entry's bytes.
    buffer.open(QIODevice::WriteOnly);
    // A failure either at opening the archive or at extracting content.xml gives an empty string,
    // so an empty content.xml cannot be told apart from a failure.
    if (unzip.openArchive(odt) != UnZip::Ok || unzip.extractFile("content.xml", &buffer) != UnZip::Ok)
        return QString();
    // The extracted bytes are decoded as UTF-8, the encoding that contentXml declares.
    return QString::fromUtf8(buffer.data());
}
