#pragma once
// Runs of every output type for the tests of where outputs land: a
// recording that every type converts, the run on the calling thread (as a
// child process that plays another user must run it), and what it showed.

#include "atcommit.h"
#include "converter.h"
#include "convertertest.h"
#include "datbuilder.h"
#include "repairflags.h"
#include "testfiles.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>

namespace outputruns {

constexpr int IntervalSec = 10;

const int AllTypes[] = {FileTypeGpx,     FileTypeCsv,    FileTypeLogBook, FileTypeOpenSkipper,
                        FileTypeCanBoat, FileTypeCanLog, FileTypeDevices};

inline QString typeName(int type)
{
    static const char *const Names[] = {"GPX", "CSV", "log book", "OpenSkipper", "LOG", "CAN log", "devices"};
    return QString::fromLatin1(Names[type]);
}

// One row for each output type: its code in the column "type".
inline void addTypeRows()
{
    QTest::addColumn<int>("type");
    for (int type : AllTypes)
        QTest::newRow(qPrintable(typeName(type))) << type;
}

// Three minutes with system times and positions: enough for every type.
inline QByteArray recordingBytes()
{
    DatBuilder b;
    b.start(T0);
    for (int second = 0; second < 180; second += 10) {
        b.advance(100).message(126992, DatBuilder::systemTime126992(b.clockMs()), 3);
        b.advance(100).message(129025, DatBuilder::position129025(50.1, -1.5), 3);
        b.advance(9800);
    }
    b.finish();
    return b.bytes();
}

inline QString recording(const QString &path)
{
    return writeFile(path, recordingBytes()) ? path : QString();
}

struct Outcome {
    QStringList errors;  // every message, questions too
    QList<int> progress;
    QString result;
};

// Runs on this thread, as a child process must: no worker thread.
inline Outcome runHere(int type, const QString &output, const QStringList &inputs, const QString &templatePath,
                       const QDateTime &from = QDateTime(), const QDateTime &to = QDateTime())
{
    ConverterProbe c(type, from, to, output, inputs, IntervalSec, 0, 0, templatePath, 1);
    Outcome o;
    QObject::connect(&c, &Converter::ShowMessage, &c, [&o](const QString &text) { o.errors << text; },
                     Qt::DirectConnection);
    QObject::connect(&c, &Converter::SetProgress, &c, [&o](int value) { o.progress << value; },
                     Qt::DirectConnection);
    c.run();
    o.result = c.resultText;
    return o;
}

// Runs every raw-data type with "/repair" (or "/fixdate") for its scope.
class RepairSwitch
{
public:
    explicit RepairSwitch(bool force = false)
    {
        doRepair = true;
        doForce = force;
    }
    ~RepairSwitch() { doRepair = doForce = false; }
    RepairSwitch(const RepairSwitch &) = delete;
    RepairSwitch &operator=(const RepairSwitch &) = delete;
};

inline qint64 reportedSize(const QString &result)
{
    const QRegularExpressionMatch m = QRegularExpression("Output file size is (\\d+) bytes\\.").match(result);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

inline QString cannotOpen(const QString &output)
{
    return QStringLiteral("Unable to open output file:\r\n") + output;
}

} // namespace outputruns
