#pragma once
// The last page: reports a successful conversion with the converter's
// result and offers the output file, its folder, its path on the clipboard,
// and a new pass through the wizard.

#include <QWizardPage>

#include <memory>

class Wizard;

namespace Ui {
class PageFinal;
}

class PageFinal : public QWizardPage
{
    Q_OBJECT
public:
    explicit PageFinal(Wizard *wizard);
    ~PageFinal() override;

    void initializePage() override;

private slots:
    void on_openOutput_clicked();
    void on_openFolder_clicked();
    void on_copyClipboard_clicked();
    void on_newConv_clicked();

private:
    // The output file's path made absolute against the working folder.
    QString outputPath() const;

    std::unique_ptr<Ui::PageFinal> ui;
    Wizard *wizard;
};
