/*
 * Converts between a list of check boxes, each owning one bit, and a 64-bit option word.
 */
#include "optionboxes.h"

#include <QCheckBox>
#include <QVariant>

uint64_t checkedBits(const OptionBoxes &boxes)
{
    uint64_t bits = 0;
    for (const OptionBox &b : boxes) {
        if (b.box->isChecked())
            bits |= b.bit;
    }
    return bits;
}

void checkByBits(const OptionBoxes &boxes, uint64_t word)
{
    for (const OptionBox &b : boxes)
        b.box->setChecked((word & b.bit) != 0);
}

uint64_t storedOptionWord(const QVariant &value)
{
    bool ok = false;
    const qulonglong word = value.toULongLong(&ok);
    // Text or an invalid variant gives 0, so checkByBits then unchecks every box.
    return ok ? word : 0;
}
