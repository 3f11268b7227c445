#pragma once
// A memory card's file system for one test: FAT through fusefat or exFAT
// through exfat-fuse, made in a sparse image and mounted in a mount
// namespace of its own (privatemount.h). Both fold letter case, have no
// files without a name and no hard links, and give one entry a new inode
// number for each spelling of its name.

#include "privatemount.h"

#include <QString>
#include <QStringList>

#include <memory>

// The tools a card of `kind` ("FAT" or "exFAT") needs, to be found on PATH.
inline QStringList cardTools(const QString &kind)
{
    return kind == QLatin1String("FAT")
               ? QStringList{QStringLiteral("unshare"), QStringLiteral("mkfs.vfat"), QStringLiteral("fusefat")}
               : QStringList{QStringLiteral("unshare"), QStringLiteral("mkfs.exfat"), QStringLiteral("mount.exfat-fuse"),
                             QStringLiteral("losetup")};
}

// A card of `kind` at the existing empty folder `mountPoint`, made in the
// new file `image` (sparse: only what is written takes room). Needs root.
// fusefat takes hard_remove: as the kernel's own FAT driver does, a name
// removed while its file is open and written goes at once. Without it the
// FUSE library first hides such a file under a name of its own, which
// fusefat now and then leaves behind as a bare short name ("~2") when the
// file is still being written as the name goes.
inline std::unique_ptr<PrivateMount> mountCard(const QString &kind, const QString &mountPoint, const QString &image)
{
    if (kind == QLatin1String("FAT"))
        return std::make_unique<PrivateMount>(
            mountPoint,
            QStringLiteral("truncate -s 512M \"$IMG\" && mkfs.vfat \"$IMG\" >/dev/null && fusefat -o rw+,hard_remove \"$IMG\" \"$MP\""),
            QStringLiteral("umount \"$MP\""), image);
    // The loop device goes by itself once the card is unmounted.
    return std::make_unique<PrivateMount>(
        mountPoint,
        QStringLiteral("truncate -s 512M \"$IMG\" && mkfs.exfat \"$IMG\" >/dev/null && L=$(losetup --show -f \"$IMG\") "
                       "&& mount.exfat-fuse \"$L\" \"$MP\" 2>/dev/null && losetup -d \"$L\""),
        QStringLiteral("umount \"$MP\""), image);
}
