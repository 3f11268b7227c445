#pragma once
// Where the real recordings and GPX schemas for end-to-end tests live.

#include <QDir>
#include <QFileInfo>
#include <QString>

#include "tools.h"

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

// Skips when a shared file is absent, so that a checkout without it still
// passes (fails instead under PLIX_REQUIRE_CHECKERS).
#define PLIX_REQUIRE_SHARED(var, relative)                                                                        \
    const QString var = sharedFile(relative);                                                                     \
    if (var.isEmpty())                                                                                             \
        PLIX_CHECKER_MISSING(QStringLiteral("shared file missing: ") + (relative))
