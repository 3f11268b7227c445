#pragma once
// Reads back what the tests need of a GPX document: the waypoints and the
// tracks with their names, descriptions and points.

#include <QList>
#include <QString>
#include <QtGlobal>

struct GpxPoint {
    double lat = 0;
    double lon = 0;
    qint64 timeMs = -1;  // UTC ms since 1970; -1 without a time element
    QString name;
    QString comment;  // the cmt element's text
};

struct GpxTrack {
    QString name;
    QString description;
    int segments = 0;
    QList<GpxPoint> points;  // of all its segments
};

struct GpxDocument {
    QString error;  // empty when the document was read whole
    QList<GpxPoint> waypoints;
    QList<GpxTrack> tracks;
};

GpxDocument readGpx(const QString &path);
