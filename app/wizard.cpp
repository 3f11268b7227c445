#include "wizard.h"

#include "maker.h"
#include "pagebook.h"
#include "pagecheck.h"
#include "pagecsv.h"
#include "pagefiles.h"
#include "pagefinal.h"
#include "pagegpx.h"
#include "pageintro.h"
#include "pageoutput.h"
#include "pagetype.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>
#include <QWizardPage>

// The embedded pictures live in a static library: registering them here
// keeps the linker from dropping them.
static void initResources()
{
    Q_INIT_RESOURCE(plixconv);
}

namespace {
const char ManualName[] = "PlixConv.pdf";
// Where the manual may lie, relative to the program's folder, in order.
const char *const ManualPlaces[] = {"/", "/../"};
} // namespace

Wizard::Wizard(const QString &appDir, QWidget *parent)
    : QWizard(parent)
    , appDir(appDir)
{
    initResources();
    setWizardStyle(QWizard::ModernStyle);

    // One line per id, in id order: addPage numbers them from 0.
    addPage(new PageIntro);         // IdIntro
    addPage(new PageFiles(this));   // IdFiles
    addPage(new PageType(this));    // IdType
    addPage(new PageOutput(this));  // IdOutput
    addPage(new PageGpx(this));     // IdGpx
    addPage(new PageCsv(this));     // IdCsv
    addPage(new PageBook(this));    // IdBook
    addPage(new PageCheck(this));   // IdCheck
    addPage(new PageFinal(this));   // IdFinal

    setMinimumSize(630, 450);
    setWindowTitle(tr("PLIX Converter v1.37 - Norvane Ltd. - ") + QLatin1String(MakerWebAddress));
    setOption(QWizard::HaveHelpButton, true);
    connect(this, &QWizard::helpRequested, this, &Wizard::help);
}

Wizard::~Wizard() = default;

void Wizard::help()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    for (const char *place : ManualPlaces) {
        const QFileInfo manual(programDir + QLatin1String(place) + QLatin1String(ManualName));
        if (manual.exists()) {
            // What the desktop does with it is its own business.
            QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::cleanPath(manual.absoluteFilePath())));
            return;
        }
    }
    QMessageBox::information(this, tr("File is not found"), tr("PlixConv.pdf file with Manual is not found."),
                             QMessageBox::Ok);
}
