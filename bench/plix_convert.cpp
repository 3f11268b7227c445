// Runs one conversion without the wizard, for benchmarks and end-to-end
// checks: constructs the conversion thread with exactly the given arguments,
// runs it to its end, answers every question with No, and prints the result
// text, the wall time, the CPU time, the input's MB/s and the peak resident
// memory.
//
//   plix-convert --type N [--interval SECONDS] [--mask HEX] [--flavour N]
//                [--decimal N] [--semicolon] [--from ISO] [--to ISO]
//                [--repair] [--fixdate] [--anypgn] [--template PATH] [--tz MINUTES]
//                [--named-temporary] [--no-sync] [--hold-messages] [--thread-stack KB]
//                -o OUT IN.DAT...
//
// Types: 0 GPX, 1 CSV, 2 log book, 3 OpenSkipper XML, 4 CanBoat / Signal K
// LOG, 5 CAN log, 6 device list. The interval (default 1 s) matters to GPX,
// CSV and the log book. --repair, --fixdate and --anypgn act as the
// program's "/repair", "/fixdate" and "/anypgn".
// The log book (type 2) takes the template beside this program, or the one
// the build packed, when --template is not given.
//
// While the output is held by another program (a lock on a file written in
// place), a line beginning "waiting: " says so; a signal still ends the run.
//
// --hold-messages keeps the run at each message, as the program's message
// box does, until a line arrives on standard input: a test can end the
// program from outside while a message is shown. --thread-stack gives the
// conversion thread a stack of that size, for a test that overflows it.
//
// Exit code 0 when the conversion left a result, 1 when it did not, 2 for
// wrong arguments.

#include "converter.h"
#include "diskwrite.h"
#include "endingsignals.h"
#include "nativepath.h"
#include "peakmemory.h"
#include "recordformat.h"
#include "repairflags.h"
#include "replacingfile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

namespace {
constexpr double MiB = 1024.0 * 1024.0;
// The separator argument that asks for "," between CSV columns.
constexpr int ColumnsByComma = 1;
constexpr int DecimalPointArg = 1;

// Whether each message waits for a line on standard input.
bool holdMessages = false;

bool toInt(const QString &text, int &out)
{
    bool ok = false;
    out = text.toInt(&ok);
    return ok;
}

bool toMask(QString text, unsigned long long &out)
{
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = text.mid(2);
    bool ok = false;
    out = text.toULongLong(&ok, 16);
    return ok;
}

bool toTime(const QString &text, QDateTime &out)
{
    if (text.isEmpty())
        return true;  // no end: no range
    out = QDateTime::fromString(text, Qt::ISODate);
    return out.isValid();
}

// Messages arrive in the worker thread; the lines are written whole.
void showMessage(const QString &text)
{
    const bool question = !text.isEmpty() && text.at(0).isDigit();
    QString shown = question ? text.mid(1) : text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    std::fprintf(stderr, "%s%s\n", question ? "question (answered No): " : "message: ", qPrintable(shown));
    if (holdMessages) {
        char line[64];
        if (!std::fgets(line, sizeof line, stdin))
            std::clearerr(stdin);
    }
}

QString defaultTemplate()
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("logbook.odt"));
    return QFileInfo::exists(beside) ? beside : QStringLiteral(PLIX_DEFAULT_TEMPLATE);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs one conversion without the wizard."));
    parser.addHelpOption();
    const QCommandLineOption typeOption("type", "Output type code 0..6.", "N");
    const QCommandLineOption intervalOption("interval", "Interval between points or records (default 1).", "SECONDS",
                                            "1");
    const QCommandLineOption maskOption("mask", "Option mask (default 0).", "HEX", "0");
    const QCommandLineOption flavourOption("flavour", "GPX flavour 0..3 (type 0, default 0).", "N", "0");
    const QCommandLineOption decimalOption("decimal", "CSV decimal separator: 0 locale, 1 \".\", else \",\" (default 1).",
                                           "N", QString::number(DecimalPointArg));
    const QCommandLineOption semicolonOption("semicolon", "Separate CSV columns with \";\".");
    const QCommandLineOption fromOption("from", "Start of the date range.", "ISO");
    const QCommandLineOption toOption("to", "End of the date range.", "ISO");
    const QCommandLineOption templateOption("template", "Log book template (type 2).", "PATH");
    const QCommandLineOption tzOption("tz", "Log book time zone, minutes east of UTC (type 2, default 0).", "MINUTES",
                                      "0");
    const QCommandLineOption outputOption("o", "Output file.", "OUT");
    const QCommandLineOption repairOption("repair", "Write repaired copies of damaged inputs (\"/repair\").");
    const QCommandLineOption fixdateOption("fixdate", "Recompute end times and copy every input (\"/fixdate\").");
    const QCommandLineOption anypgnOption("anypgn", "Accept records of any PGN (\"/anypgn\").");
    const QCommandLineOption namedOption("named-temporary",
                                         "Write outputs under a hidden temporary name, as on file systems that "
                                         "have no files without a name.");
    const QCommandLineOption noSyncOption("no-sync",
                                          "Benchmarks only: outputs are not put on the disk before they take "
                                          "their name, to set the durable commit against one without.");
    const QCommandLineOption holdOption("hold-messages",
                                        "Tests only: each message waits for a line on standard input, as the "
                                        "program's message box waits for OK.");
    const QCommandLineOption stackOption("thread-stack",
                                         "Tests only: the conversion thread's stack size, to overflow it.", "KB");
    parser.addOptions({typeOption, intervalOption, maskOption, flavourOption, decimalOption, semicolonOption,
                       fromOption, toOption, templateOption, tzOption, outputOption, repairOption, fixdateOption,
                       anypgnOption, namedOption, noSyncOption, holdOption, stackOption});
    parser.addPositionalArgument("IN.DAT", "Input files, in this order.", "IN.DAT...");
    // Paths are the arguments' own bytes: one that is not valid text names
    // no file, rather than another one.
    parser.process(argumentTexts(argc, argv));

    int type = 0;
    int interval = 0;
    int flavour = 0;
    int decimal = 0;
    int timezoneMin = 0;
    int stackKb = 0;
    unsigned long long mask = 0;
    QDateTime from;
    QDateTime to;
    const QStringList inputs = parser.positionalArguments();
    const QString output = parser.value(outputOption);
    if (!parser.isSet(typeOption) || !toInt(parser.value(typeOption), type) || !toInt(parser.value(intervalOption), interval) || !toMask(parser.value(maskOption), mask)
        || !toInt(parser.value(flavourOption), flavour) || !toInt(parser.value(decimalOption), decimal)
        || !toTime(parser.value(fromOption), from) || !toTime(parser.value(toOption), to)
        || !toInt(parser.value(tzOption), timezoneMin) || output.isEmpty()
        || (parser.isSet(stackOption) && !toInt(parser.value(stackOption), stackKb))
        || inputs.isEmpty()) {
        std::fprintf(stderr, "%s", qPrintable(parser.helpText()));
        return 2;
    }

    // Set before the conversion exists, as the program entry sets them.
    doRepair = parser.isSet(repairOption) || parser.isSet(fixdateOption);
    doForce = parser.isSet(fixdateOption);
    doAnypgn = parser.isSet(anypgnOption);
    ReplacingFile::setUnnamedFiles(!parser.isSet(namedOption));
    setDiskSync(!parser.isSet(noSyncOption));
    holdMessages = parser.isSet(holdOption);
    // As the program: a signal that ends the run leaves nothing half written.
    removeUnfinishedOnSignals();

    const int typeArg = type == FileTypeGpx ? flavour : type == FileTypeLogBook ? timezoneMin : decimal;
    const QString templatePath = parser.isSet(templateOption) ? parser.value(templateOption) : defaultTemplate();
    const int columnSeparator = parser.isSet(semicolonOption) ? 0 : ColumnsByComma;
    qint64 inputBytes = 0;
    for (const QString &path : inputs)
        inputBytes += QFileInfo(path).size();

    Converter converter(type, from, to, output, inputs, interval, mask, typeArg, templatePath, columnSeparator);
    QObject::connect(&converter, &Converter::ShowMessage, &converter, &showMessage, Qt::DirectConnection);
    QObject::connect(
        &converter, &Converter::WaitingForOutput, &converter,
        [&output](bool waiting) {
            if (waiting)
                std::fprintf(stderr, "waiting: another program holds the output file; the run goes on when it "
                                     "lets go: %s\n",
                             qPrintable(output));
        },
        Qt::DirectConnection);
    if (stackKb > 0)
        converter.setStackSize(uint(stackKb) * 1024);
    QElapsedTimer timer;
    timer.start();
    converter.start();
    converter.wait();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;

    std::printf("result: %s\n", converter.resultText.isEmpty() ? "(none)" : qPrintable(converter.resultText));
    std::printf("wall time: %.3f s\n", seconds);
    const double cpu = processCpuSeconds();
    if (cpu >= 0)
        std::printf("cpu time: %.3f s\n", cpu);
    else
        std::printf("cpu time: unknown\n");
    std::printf("input: %.1f MB, %.1f MB/s\n", double(inputBytes) / MiB,
                seconds > 0 ? double(inputBytes) / MiB / seconds : 0.0);
    const qint64 peak = peakResidentBytes();
    if (peak >= 0)
        std::printf("peak resident memory: %.1f MB\n", double(peak) / MiB);
    else
        std::printf("peak resident memory: unknown\n");
    return converter.resultText.isEmpty() ? 1 : 0;
}
