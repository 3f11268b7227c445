// The output of a run: found and opened at its start, where a plain open of
// its path would write, and committed at its end together with the
// repaired copies the run made, or not at all (runoutputs.h).

#include "converter.h"

#include "replacingfile.h"

namespace {
const char CannotOpenOutput[] = QT_TRANSLATE_NOOP("Converter", "Unable to open output file:\r\n");
const char EarlierNotRestored[] = QT_TRANSLATE_NOOP("Converter", "Unable to restore the previous file:\r\n");
const char EarlierKeptAs[] = QT_TRANSLATE_NOOP("Converter", "\r\nIt is kept in the same folder as:\r\n");
} // namespace

bool Converter::findOutput()
{
    // The run's own files: an input, or the log book's template, which the
    // output would replace.
    QStringList sources = files;
    if (!templateFile.isEmpty())
        sources << templateFile;
    if (!outputs.findOutput(outputFile, sources)) {
        emit ShowMessage(tr(CannotOpenOutput) + outputFile);
        return false;
    }
    return true;
}

bool Converter::takeOutput()
{
    return findOutput() && openOutput();
}

bool Converter::openOutput()
{
    QIODevice::OpenMode mode = QIODevice::WriteOnly;
    ReplacingFile::Use use = ReplacingFile::Use::Output;
    const OutputType *type = outputType(fileType);
    switch (type ? type->write : OutputWrite::Document) {
    case OutputWrite::Document:
        break;
    case OutputWrite::Table:
        // Read back when its empty columns are taken out, and most likely
        // dropped for the table without them.
        mode = QIODevice::ReadWrite;
        use = ReplacingFile::Use::Scratch;
        break;
    case OutputWrite::Records:
        // The output buffer gathers the chunks, and each chunk's write
        // reports what reached the file.
        mode |= QIODevice::Unbuffered;
        break;
    }
    if (!outputs.takeOutput(mode, use)) {
        emit ShowMessage(tr(CannotOpenOutput) + outputFile);
        return false;
    }
    return true;
}

Converter::CommitOutcome Converter::commitOutput(ReplacingFile &file)
{
    // Another program may hold a file written in place: the user is told
    // while the run waits for it, and a stop then ends the wait.
    file.setHeldFileWait(
        {&stopBell, [this] { return stopRequested(); }, [this](bool waiting) { emit WaitingForOutput(waiting); }});
    const CommitOutcome outcome = outputs.commit(file, [this] { return beginCommit(); });
    for (const QString &copy : outputs.failedCopies())
        reportCopyWriteFailed(copy);
    return outcome;
}

void Converter::reportEarlierFilesKept()
{
    // An earlier file a failed commit could not put back is the user's, kept
    // beside its name: the user learns where. (A copy replaced for good is a
    // whole repaired copy, as one finished before a later error always is.)
    for (const RunOutputs::NotPutBack &file : outputs.notPutBack()) {
        if (!file.keptAs.isEmpty())
            emit ShowMessage(tr(EarlierNotRestored) + file.path + tr(EarlierKeptAs) + file.keptAs);
    }
}
