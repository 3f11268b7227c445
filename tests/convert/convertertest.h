#pragma once
// Shared bits of the conversion thread tests: a probe that opens the
// converter's members, a stand-in for the progress dialog, and the way the
// dialog runs a conversion.

#include "converter.h"
#include "datbuilder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QList>
#include <QMutexLocker>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

// 2021-07-01 06:00:00 UTC, a Thursday: where the tests' recordings start.
constexpr qint64 T0 = 1625119200000;

inline QDateTime utc(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

using Body = std::function<void(DatBuilder &)>;

// A recording from `startMs`: the body moves the clock and writes records.
inline QString recording(const QTemporaryDir &dir, const QString &name, qint64 startMs, const Body &body)
{
    DatBuilder b;
    b.start(startMs);
    body(b);
    b.finish();
    return b.save(dir, name);
}

// How the stand-in dialog answers questions.
enum class Answer { Yes, No, Cancel };
Q_DECLARE_METATYPE(Answer)

class ConverterProbe : public Converter
{
public:
    using Converter::Converter;
    using Converter::run;
    using Converter::decimalSep;
    using Converter::dumpPoint;
    using Converter::fileType;
    using Converter::intervalMs;
    using Converter::optionBits;
    using Converter::semicolon;
    using Converter::templateFile;
    using Converter::timezoneMin;
    using Converter::writerFormat;
};

// Stands in for the progress dialog: shows errors, answers questions by
// writing into the control flags, and takes the progress values.
class DialogStandIn : public QObject
{
    Q_OBJECT
public:
    DialogStandIn(Converter &converter, Answer answer) : converter(converter), answer(answer) {}

    QStringList questions;  // without their digit
    QStringList errors;
    QList<int> progress;

public slots:
    void showMessage(const QString &text)
    {
        if (text.isEmpty() || !text.at(0).isDigit()) {
            errors << text;
            return;
        }
        questions << text.mid(1);
        QMutexLocker lock(&converter.flagsMutex);
        if (answer == Answer::Yes)
            converter.controlFlags |= text.at(0).digitValue();
        else if (answer == Answer::Cancel)
            converter.controlFlags |= FlagStop;
    }
    void setProgress(int value) { progress << value; }

private:
    Converter &converter;
    Answer answer;
};

// Runs the conversion in its thread, connected as the progress dialog connects it.
inline void runLikeDialog(Converter &converter, DialogStandIn &dialog)
{
    QObject::connect(&converter, &Converter::ShowMessage, &dialog, &DialogStandIn::showMessage,
                     Qt::BlockingQueuedConnection);
    QObject::connect(&converter, &Converter::SetProgress, &dialog, &DialogStandIn::setProgress);
    QEventLoop loop;
    QObject::connect(&converter, &QThread::finished, &loop, &QEventLoop::quit);
    converter.start();
    loop.exec();
    converter.wait();
    QCoreApplication::sendPostedEvents();
}

inline int flagsOf(Converter &c)
{
    QMutexLocker lock(&c.flagsMutex);
    return c.controlFlags;
}

// The Cancel button pressed at the moment the worker sends a progress value
// for which `when` holds: the worker meets the stop at its next poll. Every
// value sent goes to `seen`.
inline void stopAtProgress(Converter &converter, std::function<bool(int)> when, QList<int> &seen)
{
    QObject::connect(
        &converter, &Converter::SetProgress, &converter,
        [&converter, when, &seen](int value) {
            seen << value;
            if (when(value)) {
                QMutexLocker lock(&converter.flagsMutex);
                converter.controlFlags |= FlagStop;
            }
        },
        Qt::DirectConnection);
}
