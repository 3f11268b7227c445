#pragma once
// The GPX page: the GPX flavour, the groups of data the track carries,
// waypoints and AIS tracks.

#include "optionboxes.h"

#include <QWizardPage>

#include <memory>

class Wizard;
namespace Ui {
class PageGpx;
}

class PageGpx : public QWizardPage
{
    Q_OBJECT
public:
    explicit PageGpx(Wizard *parent);
    ~PageGpx() override;

    int nextId() const override;

private:
    std::unique_ptr<Ui::PageGpx> ui;
    Wizard *wizard;
    OptionBoxes boxes;
};
