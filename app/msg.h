#pragma once

#include <QString>

// An information box titled "PLIX Converter" with one OK button and no
// parent window; returns when the user has closed it.
void msg(const QString &text);
