// Build-time tool: packs the default log book template from its source files
// into an ODT document.
//
//   plix_packodt OUTPUT SOURCE_FOLDER
//
// The document's first entry is "mimetype", stored, as office suites look
// for it there; the folders and the other files follow.

#include "zip.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace {
const char MimeTypeEntry[] = "mimetype";

bool pack(const QString &output, const QString &sourceFolder)
{
    const QDir source(sourceFolder);
    if (!source.exists(QLatin1String(MimeTypeEntry)))
        return false;
    QSaveFile file(output);
    Zip zip;
    if (!file.open(QIODevice::WriteOnly) || zip.createArchive(&file) != Zip::Ok
        || zip.addFile(source.filePath(QLatin1String(MimeTypeEntry)), Zip::StoreOnly) != Zip::Ok)
        return false;
    QStringList files;
    const QFileInfoList items =
        source.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &item : items) {
        if (item.isDir()) {
            if (zip.addDirectory(item.filePath(), Zip::LevelByTypeFull) != Zip::Ok)
                return false;
        } else if (item.fileName() != QLatin1String(MimeTypeEntry)) {
            files << item.filePath();
        }
    }
    return zip.addFiles(files, Zip::LevelByTypeFull) == Zip::Ok && zip.closeArchive() == Zip::Ok && file.commit();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: plix_packodt OUTPUT SOURCE_FOLDER\n");
        return 2;
    }
    if (!pack(args.at(1), args.at(2))) {
        std::fprintf(stderr, "plix_packodt: cannot pack %s into %s\n", qPrintable(args.at(2)), qPrintable(args.at(1)));
        return 1;
    }
    return 0;
}
