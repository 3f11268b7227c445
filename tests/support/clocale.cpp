/*
 * Switches the process's C locale for a scope and remembers the previous locale and LOCPATH so the
 * destructor can restore both. When the named locale is missing, it compiles one with localedef
 * into a temporary folder and points LOCPATH there.
 */
#include "clocale.h"

#include <QProcess>
#include <QStandardPaths>

#include <clocale>

ScopedCLocale::ScopedCLocale(const char *name)
{
    // Copied, because the string setlocale returns may be overwritten by the next setlocale call.
    previousLocale = std::setlocale(LC_ALL, nullptr);
    hadLocPath = qEnvironmentVariableIsSet("LOCPATH");
    previousLocPath = qgetenv("LOCPATH");
    if (std::setlocale(LC_ALL, name)) {
        ok = true;
        return;
    }
    // Build it from the system's locale sources into a folder of our own.
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    const QByteArray full(name);
    const int dot = full.indexOf('.');
    if (localedef.isEmpty() || dot < 0)
        return;
    generated = std::make_unique<QTemporaryDir>();
    if (!generated->isValid())
        return;
    QProcess process;
    process.start(localedef, {QStringLiteral("-i"), QString::fromLatin1(full.left(dot)), QStringLiteral("-f"),
                              QString::fromLatin1(full.mid(dot + 1)), generated->filePath(QString::fromLatin1(full))});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return;
    // Set only after localedef has finished normally, so the second setlocale call looks in the
    // generated folder.
    qputenv("LOCPATH", QFile::encodeName(generated->path()));
    ok = std::setlocale(LC_ALL, name) != nullptr;
}

ScopedCLocale::~ScopedCLocale()
{
    std::setlocale(LC_ALL, previousLocale.constData());
    if (hadLocPath)
        qputenv("LOCPATH", previousLocPath);
    else
        qunsetenv("LOCPATH");
}
