/*
 * Shows the text in a blocking, parentless information box.
 */
#include "msg.h"

#include <QMessageBox>

namespace {
const char MessageTitle[] = "PLIX Converter";
}

void msg(const QString &text)
{
    QMessageBox box(QMessageBox::Information, QLatin1String(MessageTitle), text, QMessageBox::Ok);
    box.exec();
}
