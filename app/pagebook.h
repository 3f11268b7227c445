#pragma once
// The log book page: the template (checked at once, with its report), the
// time zone of the log book's times, and a new page at midnight.

#include <QWizardPage>

#include <memory>

class Wizard;
namespace Ui {
class PageBook;
}

class PageBook : public QWizardPage
{
    Q_OBJECT
public:
    explicit PageBook(Wizard *parent);
    ~PageBook() override;

    bool isComplete() const override;
    int nextId() const override;

private slots:
    void on_fileEdit_textChanged(const QString &text);
    void on_browseButton_clicked();

private:
    std::unique_ptr<Ui::PageBook> ui;
    Wizard *wizard;
    bool templateOk = false;   // the last check accepted the template
    int templateRecords = 0;   // records per template page found by the last check
};
