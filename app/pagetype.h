#pragma once
// The output type page: the index of the chosen combo entry is the output
// type code of every later page and of the conversion.

#include <QWizardPage>

#include <memory>

class Wizard;

namespace Ui {
class PageType;
}

class PageType : public QWizardPage
{
    Q_OBJECT
public:
    explicit PageType(Wizard *parent);
    ~PageType() override;

    // Shows the description of output type `index`.
    void updateText(int index);
    // Stores the choice in the wizard and the settings; the framework calls
    // it whenever it refreshes its buttons, so the choice is taken here only.
    int nextId() const override;

private slots:
    void on_comboBox_currentIndexChanged(int index);

private:
    std::unique_ptr<Ui::PageType> ui;
    Wizard *wizard;
};
