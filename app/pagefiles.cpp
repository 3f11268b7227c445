#include "pagefiles.h"
#include "ui_pagefiles.h"

#include "elidedpath.h"
#include "logreader.h"
#include "wizard.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QShowEvent>
#include <QTableWidgetItem>
#include <QTimer>

namespace {

const QString OpenFolderKey = QStringLiteral("OpenFolder");
// The column texts: the path, the last record time, the duration.
enum Column { ColumnPath = 0, ColumnTime = 1, ColumnDuration = 2 };
const QString DateMinuteFormat = QStringLiteral("yyyy-MM-dd HH:mm");

// While an add action checks its files: the wait cursor, and a table that
// repaints once at the end rather than once per new row. A question box in
// between gets the normal cursor and the table as it stands.
class BusyTable
{
public:
    explicit BusyTable(QWidget *table)
        : table(table)
    {
        begin();
    }
    ~BusyTable() { end(); }
    BusyTable(const BusyTable &) = delete;
    BusyTable &operator=(const BusyTable &) = delete;

    void pause() { end(); }
    void resume() { begin(); }

private:
    void begin()
    {
        if (busy)
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        table->setUpdatesEnabled(false);
        busy = true;
    }
    void end()
    {
        if (!busy)
            return;
        table->setUpdatesEnabled(true);
        QApplication::restoreOverrideCursor();
        busy = false;
    }

    QWidget *table;
    bool busy = false;
};

// Both add dialogs: detail view, opened where the last add action took its
// paths from; nothing when cancelled.
QStringList runDialog(QFileDialog &dialog, const QString &startFolder)
{
    dialog.setViewMode(QFileDialog::Detail);
    if (!startFolder.isEmpty())
        dialog.setDirectory(startFolder);
    if (!dialog.exec())
        return QStringList();
    return dialog.selectedFiles();
}

// A time text without its seconds, read as local time to the minute.
QDateTime minuteOf(const QString &timeText)
{
    return QDateTime::fromString(timeText.left(timeText.size() - 3), DateMinuteFormat);
}

} // namespace

PageFiles::PageFiles(QWidget *parent)
    : QWizardPage(parent)
    , ui(new Ui::PageFiles)
    , wiz(qobject_cast<Wizard *>(parent))
{
    Q_ASSERT(wiz);
    setTitle(tr("Select source files"));
    setSubTitle(tr("Add Wakelog .DAT files to process"));
    ui->setupUi(this);
    setLayout(ui->gridLayout);
    // A long path keeps its file name in view.
    ui->tableWidget->setItemDelegateForColumn(ColumnPath, new ElidedPathDelegate(ui->tableWidget));
}

PageFiles::~PageFiles() = default;

bool PageFiles::isComplete() const
{
    return ui->tableWidget->rowCount() > 0;
}

void PageFiles::showEvent(QShowEvent *event)
{
    QWizardPage::showEvent(event);
    if (!firstShow || event->type() != QEvent::Show)
        return;
    // The wizard lays a page out only after showing it, and a page with a
    // title gets narrower then: the columns fit once that is done.
    QTimer::singleShot(0, this, &PageFiles::fitColumns);
}

void PageFiles::fitColumns()
{
    if (!firstShow || !isVisible())
        return;
    QTableWidget *table = ui->tableWidget;
    const int width = table->width() - 1;
    if (width < 400)
        return; // too narrow yet: the next show fits the columns
    table->resizeColumnToContents(ColumnTime);
    table->resizeColumnToContents(ColumnDuration);
    table->setColumnWidth(ColumnPath,
                          width - 15 - table->columnWidth(ColumnTime) - table->columnWidth(ColumnDuration));
    firstShow = false;
}

void PageFiles::rowsChanged()
{
    // The time and duration columns follow the rows they hold; on a hidden
    // page the next show fits them.
    firstShow = true;
    fitColumns();
    updateWizardTime();
    emit completeChanged();
}

QStringList PageFiles::chooseFiles(const QString &startFolder)
{
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(tr("Wakelog (*.DAT)"));
    return runDialog(dialog, startFolder);
}

QStringList PageFiles::chooseFolders(const QString &startFolder)
{
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    return runDialog(dialog, startFolder);
}

void PageFiles::on_pushButton_add_clicked()
{
    QStringList chosen = chooseFiles(wiz->prefs.value(OpenFolderKey).toString());
    if (!chosen.isEmpty())
        load_files(chosen);
}

void PageFiles::on_pushButton_clicked()
{
    const QStringList folders = chooseFolders(wiz->prefs.value(OpenFolderKey).toString());
    if (folders.isEmpty())
        return;
    QStringList list;
    {
        BusyTable busy(ui->tableWidget);
        for (const QString &folder : folders) {
            QDir dir(folder);
            if (!dir.exists())
                continue; // vanished since it was chosen
            const QStringList subfolders =
                dir.entryList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
            for (const QString &name : subfolders) {
                QDir sub(dir.filePath(name));
                if (sub.exists())
                    add_dir_files(sub, list);
            }
            add_dir_files(dir, list);
        }
    }
    if (list.isEmpty()) {
        QMessageBox::warning(this, tr("Files are not found"),
                             tr("Folders do not contains files with the .DAT extension."), QMessageBox::Ok);
        return;
    }
    load_files(list);
}

void PageFiles::add_dir_files(QDir &dir, QStringList &list)
{
    // QDir matches names ignoring case, so "x.DAT" matches both and is listed once.
    dir.setNameFilters({QStringLiteral("*.DAT"), QStringLiteral("*.dat")});
    dir.setFilter(QDir::Files | QDir::NoSymLinks);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    const QStringList names = dir.entryList();
    for (const QString &name : names)
        list.append(dir.absoluteFilePath(name));
}

int PageFiles::insertionRow(const QString &time, const QString &path, bool *duplicate) const
{
    // The rows are sorted by (time text, path) without repeats: the first row
    // not below the new pair is its place, and a duplicate when equal.
    const QTableWidget *table = ui->tableWidget;
    int low = 0;
    int high = table->rowCount();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        const QString midTime = table->item(mid, ColumnTime)->text();
        const bool below = midTime < time || (midTime == time && table->item(mid, ColumnPath)->text() < path);
        if (below)
            low = mid + 1;
        else
            high = mid;
    }
    *duplicate = low < table->rowCount() && table->item(low, ColumnTime)->text() == time &&
                 table->item(low, ColumnPath)->text() == path;
    return low;
}

void PageFiles::insertFileRow(int row, const QString &path, const QString &time, const QString &duration)
{
    QTableWidget *table = ui->tableWidget;
    table->insertRow(row);
    table->setItem(row, ColumnPath, new QTableWidgetItem(path));
    auto *timeItem = new QTableWidgetItem(time);
    timeItem->setTextAlignment(Qt::AlignCenter);
    table->setItem(row, ColumnTime, timeItem);
    auto *durationItem = new QTableWidgetItem(duration);
    durationItem->setTextAlignment(Qt::AlignCenter);
    table->setItem(row, ColumnDuration, durationItem);
}

void PageFiles::load_files(QStringList &list)
{
    if (!list.isEmpty())
        wiz->prefs.setValue(OpenFolderKey, QFileInfo(list.last()).absolutePath());
    bool skipErrors = false;
    bool skipDuplicates = false;
    {
        BusyTable busy(ui->tableWidget);
        // The question for one file: true when the add action goes on.
        auto ask = [&](const QString &text, bool &skipFlag) {
            busy.pause();
            const QMessageBox::StandardButton answer = QMessageBox::question(
                this, tr("File error"), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                QMessageBox::Cancel);
            busy.resume();
            if (answer == QMessageBox::Yes)
                skipFlag = true;
            return answer == QMessageBox::Yes || answer == QMessageBox::No;
        };
        // The question about a file that cannot be read whole: true when the
        // add action goes on.
        auto askAboutFile = [&](const LogReader &reader, int code) {
            if (skipErrors)
                return true;
            return ask(reader.ErrorMessage(code) +
                           tr("Do you want to skip error messages? Press Cancel to abort operation."),
                       skipErrors);
        };
        for (const QString &path : qAsConst(list)) {
            LogReader reader(0);
            reader.SetNewFile(path);
            const int result = reader.ValidateHeader();
            if (result != HeaderUsable) {
                if (!askAboutFile(reader, result))
                    break;
                continue;
            }
            const QString time = reader.LastRecordTimeLocal();
            bool duplicate = false;
            const int row = insertionRow(time, path, &duplicate);
            if (!duplicate) {
                // Listed with the times of the part that can be read, and
                // the user told that it is not the whole recording.
                insertFileRow(row, path, time, reader.Duration());
                if (reader.ReadFailed() && !askAboutFile(reader, HeaderReadError))
                    break;
                continue;
            }
            if (skipDuplicates)
                continue;
            const QString text = tr("File is already in the list:\r\n\r\n") + path +
                                 tr("\r\n\r\nDo you want to skip error messages? Press Cancel to abort operation.");
            if (!ask(text, skipDuplicates))
                break;
        }
    }
    if (ui->tableWidget->rowCount() > 0)
        ui->pushButton_clear->setEnabled(true);
    rowsChanged();
}

void PageFiles::updateWizardTime()
{
    const QTableWidget *table = ui->tableWidget;
    const int rows = table->rowCount();
    if (rows == 0) {
        wiz->filesStart = QDateTime();
        wiz->filesEnd = QDateTime();
    } else {
        const QString firstTime = table->item(0, ColumnTime)->text();
        const QString firstDuration = table->item(0, ColumnDuration)->text();
        const int firstMinutes = firstDuration.contains(QLatin1Char('<')) ? 1 : firstDuration.toInt();
        wiz->filesStart = QDateTime();
        if (firstTime.left(firstTime.size() - 3).contains(QLatin1Char(':')))
            wiz->filesStart = minuteOf(firstTime).addSecs(-60 * qint64(firstMinutes));
        wiz->filesEnd = QDateTime();
        if (wiz->filesStart.isValid()) {
            for (int row = rows - 1; row >= 0; --row) {
                const QDateTime end = minuteOf(table->item(row, ColumnTime)->text());
                if (end.isValid()) {
                    wiz->filesEnd = end.addSecs(60);
                    break;
                }
            }
        }
    }
    wiz->filesChanged = true;
    wiz->files.clear();
    int minutes = 0;
    for (int row = 0; row < rows; ++row) {
        wiz->files.append(table->item(row, ColumnPath)->text());
        minutes += table->item(row, ColumnDuration)->text().toInt(); // "< 1 min" counts 0
    }
    wiz->totalMinutes = minutes;
}

void PageFiles::on_pushButton_delsel_clicked()
{
    QTableWidget *table = ui->tableWidget;
    // Every row that holds a selected cell goes, from the bottom up so that
    // the row numbers still to remove stay put.
    while (table->selectionModel()->hasSelection()) {
        QList<int> rows;
        for (const QModelIndex &index : table->selectionModel()->selectedIndexes())
            rows.append(index.row());
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        while (!rows.isEmpty()) {
            int first = rows.takeLast();
            int count = 1;
            while (!rows.isEmpty() && rows.last() == first - 1) {
                first = rows.takeLast();
                ++count;
            }
            table->model()->removeRows(first, count);
        }
    }
    rowsChanged();
}

void PageFiles::on_pushButton_clear_clicked()
{
    ui->tableWidget->setRowCount(0);
    ui->pushButton_clear->setEnabled(false);
    ui->pushButton_delsel->setEnabled(false);
    rowsChanged();
}

void PageFiles::on_tableWidget_itemSelectionChanged()
{
    ui->pushButton_delsel->setEnabled(ui->tableWidget->selectionModel()->hasSelection());
}

void PageFiles::on_tableWidget_doubleClicked(const QModelIndex &)
{
    ui->tableWidget->resizeColumnsToContents();
}
