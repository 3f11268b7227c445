#pragma once
// The summary page: shows every choice of this pass through the wizard, and
// its Next runs the conversion; the wizard moves on only after a run that
// was neither stopped nor ended by an error.

#include <QWizardPage>

#include <memory>

class Wizard;

namespace Ui {
class PageCheck;
}

class PageCheck : public QWizardPage
{
    Q_OBJECT
public:
    explicit PageCheck(Wizard *wizard);
    ~PageCheck() override;

    void initializePage() override;
    bool validatePage() override;

    // Rebuilds the summary and shows it.
    void updateText();
    // The summary last shown, exactly as built.
    const QString &summary() const { return text; }

private:
    QString buildText() const;
    QString unitsText() const;
    QString filterText() const;

    std::unique_ptr<Ui::PageCheck> ui;
    Wizard *wizard;
    QString text;
};

// The approximate duration of `totalMinutes`, as the summary shows it.
QString durationText(int totalMinutes);
