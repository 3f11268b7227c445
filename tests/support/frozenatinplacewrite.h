#pragma once
// The worst moment for a commit that writes a file in place: just as the
// write begins, the disk is full (no byte may be written) and a folder
// refuses every change (made immutable), so that the write fails and
// nothing in that folder can be put back or renamed.

#include "atcommit.h"
#include "filesizelimit.h"
#include "immutable.h"

#include <QByteArray>

#include <memory>

class FrozenAtInPlaceWrite
{
public:
    explicit FrozenAtInPlaceWrite(const QByteArray &folder)
        : at(
            [this, folder] {
                frozen = std::make_unique<Immutable>(folder);
                full = std::make_unique<FileSizeLimit>(0);
                return true;
            },
            CommitStep::WritingInPlace)
    {
    }
    // Gives the disk its room and the folder its changes back: true when the
    // folder was frozen at the write.
    bool thaw()
    {
        full.reset();
        const bool was = frozen && frozen->active();
        frozen.reset();
        return was;
    }

private:
    std::unique_ptr<Immutable> frozen;
    std::unique_ptr<FileSizeLimit> full;
    AtCommit at;  // last: it goes first, before what it made
};
