#pragma once
// The data and option check boxes of the format pages, each with its bit of
// the option word.

#include <cstdint>
#include <vector>

class QCheckBox;

struct OptionBox {
    QCheckBox *box;
    uint64_t bit;
};
using OptionBoxes = std::vector<OptionBox>;

// The OR of the bits of the checked boxes, hidden ones included.
uint64_t checkedBits(const OptionBoxes &boxes);
// Checks exactly the boxes whose bit is set; other bits of the word are ignored.
void checkByBits(const OptionBoxes &boxes, uint64_t word);
// Reads a stored option word; anything that is not a number counts as nothing stored.
uint64_t storedOptionWord(const class QVariant &value);
