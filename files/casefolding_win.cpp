#include "casefolding.h"

// Windows folds letter case in every folder it offers programs.
bool foldsCase(const Folder &, const QByteArray &)
{
    return true;
}
