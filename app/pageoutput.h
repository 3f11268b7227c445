#pragma once
// The output page: output file, interval between points or records, time
// range and preferred units. It starts the option word afresh from the unit
// buttons every time the wizard asks it for the next page.

#include <QWizardPage>

#include <memory>

class Wizard;
namespace Ui {
class PageOutput;
}

class PageOutput : public QWizardPage
{
    Q_OBJECT
public:
    explicit PageOutput(Wizard *parent);
    ~PageOutput() override;

    // The interval in seconds from the spin box and its unit.
    qint64 getTimeInterval() const;

    void initializePage() override;
    bool validatePage() override;
    bool isComplete() const override;
    int nextId() const override;

private slots:
    void on_radioAll_toggled(bool checked);
    void on_browseButton_clicked();
    void on_fnameEdit_textChanged(const QString &text);
    void on_fnameEdit_editingFinished();
    void on_spinBox_valueChanged(int value);
    void on_timeBox_currentIndexChanged(int index);
    void on_dateStart_dateTimeChanged(const QDateTime &value);
    void on_dateEnd_dateTimeChanged(const QDateTime &value);

private:
    void restoreInterval();
    void restoreUnits();
    uint64_t unitBits() const;

    std::unique_ptr<Ui::PageOutput> ui;
    Wizard *wizard;
};
