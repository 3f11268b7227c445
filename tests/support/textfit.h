#pragma once
// Finds texts that a window does not show whole: a label, button, combo box
// or group box title smaller than its text needs, a table column narrower
// than its header or the cells it shows (but for a column that a delegate of
// its own paints), a text widget that reaches outside its parent, or two
// text widgets on top of each other. Run it on a shown window at each size
// worth checking; an empty list means every text is whole.

#include <QStringList>

class QWidget;

QStringList clippedTexts(const QWidget *window);
