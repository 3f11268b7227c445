#include "pageintro.h"

#include "ui_pageintro.h"

#include <QPixmap>

PageIntro::PageIntro(QWidget *parent)
    : QWizardPage(parent)
    , ui(std::make_unique<Ui::PageIntro>())
{
    setPixmap(QWizard::WatermarkPixmap, QPixmap(QStringLiteral(":/introWatermark.png")));
    ui->setupUi(this);
    // The form's layout sits in a helper widget; the page itself must own it
    // so that the texts follow the page's size.
    setLayout(ui->verticalLayout);
}

PageIntro::~PageIntro() = default;
