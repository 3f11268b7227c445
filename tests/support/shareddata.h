#pragma once
// Where the real recordings and GPX schemas for end-to-end tests live.

#include <QDir>
#include <QFileInfo>
#include <QString>

inline QString sharedDir()
{
    return QStringLiteral(PLIX_SHARED_DIR);
}

// Path of a file under the shared folder, or an empty string when it is absent.
inline QString sharedFile(const QString &relative)
{
    const QString path = QDir(sharedDir()).filePath(relative);
    return QFileInfo::exists(path) ? path : QString();
}

// QSKIP when a shared file is absent, so that a checkout without it still passes.
#define PLIX_REQUIRE_SHARED(var, relative)                                                                        \
    const QString var = sharedFile(relative);                                                                     \
    if (var.isEmpty())                                                                                             \
        QSKIP(qPrintable(QStringLiteral("shared file missing: ") + (relative)))
