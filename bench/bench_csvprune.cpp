// The CSV conversion's pruning pass alone, on the table a conversion wrote:
// the pruned table is put back together with its empty columns, as the
// conversion wrote it before the pass, and pruned again, the least CPU time
// of several runs counting. The pass must give the pruned table back byte for
// byte. Takes tables with "." as decimal point, whose fields hold no
// separator.
//
//   bench_csvprune PRUNED.csv [runs]     default 5
//
// Prints the pass's CPU time and the table's size. Exit code 1 when the table
// cannot be read, put together or pruned back to itself, 2 for wrong arguments.

#include "benchargs.h"
#include "csvcolumns.h"
#include "peakmemory.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr double MiB = 1024.0 * 1024.0;
constexpr char RowEnd[] = "\r\n";

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The table as the conversion wrote it before pruning: every column, an
// empty cell as two double quotes but for the audio column's, which is
// nothing. False when the pruned table is not of that kind.
bool unpruned(const QByteArray &pruned, char &separator, bool (&kept)[CsvColumnCount], QByteArray &table)
{
    QByteArrayList lines = pruned.split('\n');
    if (lines.size() < 3 || !lines.last().isEmpty() || !pruned.startsWith(CsvColumnNames[0]))
        return false;
    lines.removeLast();
    const QByteArray &header = lines.first();
    if (header.size() < 6 || !header.endsWith('\r'))
        return false;
    separator = header.at(4);
    std::fill(std::begin(kept), std::end(kept), false);
    QByteArrayList names = header.chopped(1).split(separator);
    int column = 0;
    for (const QByteArray &name : names) {
        while (column < CsvColumnCount && name != CsvColumnNames[column])
            ++column;
        if (column == CsvColumnCount)
            return false;
        kept[column++] = true;
    }
    table = csvHeader(separator);
    for (int i = 1; i < lines.size(); ++i) {
        if (!lines[i].endsWith('\r'))
            return false;
        const QByteArrayList fields = lines[i].chopped(1).split(separator);
        if (fields.size() != names.size())
            return false;
        int field = 0;
        for (int c = 0; c < CsvColumnCount; ++c) {
            if (c > 0)
                table += separator;
            if (kept[c])
                table += fields[field++];
            else if (c != CsvColumnCount - 1)
                table += "\"\"";
        }
        table += RowEnd;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    static const char Usage[] = "usage: bench_csvprune PRUNED.csv [runs]\n";
    const std::optional<CommandLine> line = parseCommandLine(argc, argv, {});
    if (!line || line->positional.isEmpty() || line->positional.size() > 2)
        return usageError(Usage);
    const std::optional<qint64> runs = countAt(*line, 1, 5, 1000);
    if (!runs)
        return usageError(Usage);
    QCoreApplication app(argc, argv);
    const QString path = line->positional.at(0);
    const QByteArray pruned = readAll(path);
    char separator = ',';
    bool kept[CsvColumnCount];
    QByteArray table;
    if (!unpruned(pruned, separator, kept, table)) {
        std::fprintf(stderr, "not a pruned table with \".\" as decimal point: %s\n", qPrintable(path));
        return 1;
    }
    QTemporaryDir dir;
    QFile written(dir.filePath(QStringLiteral("written.csv")));
    if (!written.open(QIODevice::WriteOnly) || written.write(table) != table.size() || !written.flush()) {
        std::fprintf(stderr, "cannot write the table under %s\n", qPrintable(dir.path()));
        return 1;
    }
    written.close();
    const CsvColumnFilter filter(separator, kept);
    double best = -1;
    for (qint64 run = 0; run < *runs; ++run) {
        QFile in(written.fileName());
        QFile out(dir.filePath(QStringLiteral("pruned.csv")));
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot open the tables under %s\n", qPrintable(dir.path()));
            return 1;
        }
        const double start = processCpuSeconds();
        const bool done = pruneCsvColumns(in, out, filter) && out.flush();
        const double seconds = processCpuSeconds() - start;
        out.close();
        if (!done || readAll(out.fileName()) != pruned) {
            std::fprintf(stderr, "the pass did not give the pruned table back\n");
            return 1;
        }
        if (best < 0 || seconds < best)
            best = seconds;
    }
    const int columns = int(std::count(std::begin(kept), std::end(kept), true));
    std::printf("pruning pass: %.3f s cpu, %.1f MB table to %.1f MB (%d of %d columns), fastest of %lld runs\n", best,
                double(table.size()) / MiB, double(pruned.size()) / MiB, columns, CsvColumnCount, *runs);
    return 0;
}
