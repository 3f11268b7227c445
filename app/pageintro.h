#pragma once
// The welcome page: what the program does and where the manual is.

#include <QWizardPage>

#include <memory>

namespace Ui {
class PageIntro;
}

class PageIntro : public QWizardPage
{
    Q_OBJECT
public:
    explicit PageIntro(QWidget *parent = nullptr);
    ~PageIntro() override;

private:
    std::unique_ptr<Ui::PageIntro> ui;
};
