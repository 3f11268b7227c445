#pragma once
// The file list page: the recorder files to convert, each checked by the
// reader before it is listed, kept sorted by the time of its last record
// (then by path) and mirrored into the wizard's file members.

#include <QDir>
#include <QString>
#include <QStringList>
#include <QWizardPage>

#include <memory>

class QModelIndex;
class QShowEvent;
class Wizard;
namespace Ui {
class PageFiles;
}

class PageFiles : public QWizardPage
{
    Q_OBJECT
public:
    explicit PageFiles(QWidget *parent);
    ~PageFiles() override;

    void load_files(QStringList &list);
    void add_dir_files(QDir &dir, QStringList &list);
    void updateWizardTime();
    bool isComplete() const override;

protected:
    void showEvent(QShowEvent *event) override;

    // The two add dialogs; a test puts paths here instead of a person.
    // An empty list means the dialog was cancelled or nothing was chosen.
    virtual QStringList chooseFiles(const QString &startFolder);
    virtual QStringList chooseFolders(const QString &startFolder);

private slots:
    void on_pushButton_add_clicked();
    void on_pushButton_clicked();
    void on_pushButton_delsel_clicked();
    void on_pushButton_clear_clicked();
    void on_tableWidget_itemSelectionChanged();
    void on_tableWidget_doubleClicked(const QModelIndex &index);

private:
    // Fits the time and duration columns to their contents and gives the
    // path the rest, once the page is shown wide enough.
    void fitColumns();
    // After rows were added or removed: the columns, the wizard's members
    // and Next follow.
    void rowsChanged();
    int insertionRow(const QString &time, const QString &path, bool *duplicate) const;
    void insertFileRow(int row, const QString &path, const QString &time, const QString &duration);

    bool firstShow = true;  // the columns do not fit the rows yet
    std::unique_ptr<Ui::PageFiles> ui;
    Wizard *wiz;
};
