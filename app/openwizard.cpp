#include "openwizard.h"

#include "maker.h"

#include <QCoreApplication>

namespace {
const char OrganizationName[] = "Norvane Ltd.";
const char ApplicationName[] = "PlixConv";
} // namespace

int openWizard()
{
    QCoreApplication::setOrganizationName(QLatin1String(OrganizationName));
    QCoreApplication::setOrganizationDomain(QLatin1String(MakerWebAddress));
    QCoreApplication::setApplicationName(QLatin1String(ApplicationName));
    // The wizard is not built yet: until it is, the plain start ends here
    // without a window.
    return 0;
}
