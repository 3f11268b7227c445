#pragma once
// The CSV page, for the spreadsheet and the devices list: the decimal and
// column separators and, for the spreadsheet, the groups of data.

#include "optionboxes.h"

#include <QWizardPage>

#include <array>
#include <memory>

class QRadioButton;
class Wizard;
namespace Ui {
class PageCsv;
}

class PageCsv : public QWizardPage
{
    Q_OBJECT
public:
    explicit PageCsv(Wizard *parent);
    ~PageCsv() override;

    void initializePage() override;
    int nextId() const override;

private:
    std::unique_ptr<Ui::PageCsv> ui;
    Wizard *wizard;
    OptionBoxes boxes;
    // Numbered in the order they were added to their groups.
    std::array<QRadioButton *, 3> decimalButtons{};
    std::array<QRadioButton *, 2> columnButtons{};
};
