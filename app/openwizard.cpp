/*
 * Sets the names that QSettings takes its default scope from, then shows the wizard and runs the
 * event loop.
 */
#include "openwizard.h"

#include "maker.h"
#include "wizard.h"

#include <QApplication>

namespace {
const char OrganizationName[] = "Norvane Ltd.";
const char ApplicationName[] = "PlixConv";
} // namespace

int openWizard()
{
    // Set before the Wizard is constructed, so any settings it reads or writes use this scope.
    QCoreApplication::setOrganizationName(QLatin1String(OrganizationName));
    QCoreApplication::setOrganizationDomain(QLatin1String(MakerWebAddress));
    QCoreApplication::setApplicationName(QLatin1String(ApplicationName));

    // Closing the wizard, its only window, ends the loop.
    Wizard wizard(QCoreApplication::applicationDirPath());
    wizard.show();
    return QApplication::exec();
}
