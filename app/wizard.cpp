#include "wizard.h"

#include "maker.h"
#include "pagebook.h"
#include "pagecsv.h"
#include "pagegpx.h"
#include "pageoutput.h"

#include <QWizardPage>

Wizard::Wizard(const QString &appDir, QWidget *parent)
    : QWizard(parent)
    , appDir(appDir)
{
    setWizardStyle(QWizard::ModernStyle);

    // One line per id, in id order: addPage numbers them from 0.
    addPage(new QWizardPage);       // IdIntro
    addPage(new QWizardPage(this)); // IdFiles
    addPage(new QWizardPage(this)); // IdType
    addPage(new PageOutput(this));  // IdOutput
    addPage(new PageGpx(this));     // IdGpx
    addPage(new PageCsv(this));     // IdCsv
    addPage(new PageBook(this));    // IdBook
    addPage(new QWizardPage(this)); // IdCheck
    addPage(new QWizardPage(this)); // IdFinal

    setMinimumSize(630, 450);
    setWindowTitle(tr("PLIX Converter v1.37 - Norvane Ltd. - ") + QLatin1String(MakerWebAddress));
    setOption(QWizard::HaveHelpButton, true);
    connect(this, &QWizard::helpRequested, this, &Wizard::help);
}

Wizard::~Wizard() = default;

void Wizard::help()
{
}
