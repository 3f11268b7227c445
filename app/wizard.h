#pragma once
// The program's main window: the wizard that owns the nine pages, the
// settings store and the members in which the pages leave every choice.
// Pages read and write these members directly; the progress dialog turns
// them into the arguments of one conversion.

#include <QDateTime>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QWizard>

#include <cstdint>

class Wizard : public QWizard
{
    Q_OBJECT
public:
    // Page ids: the order in which the pages are added.
    enum PageId : int {
        IdIntro = 0,
        IdFiles = 1,
        IdType = 2,
        IdOutput = 3,
        IdGpx = 4,
        IdCsv = 5,
        IdBook = 6,
        IdCheck = 7,
        IdFinal = 8,
    };

    Wizard(const QString &appDir, QWidget *parent = nullptr);
    ~Wizard() override;

    QSettings prefs;
    QString appDir;
    QStringList files;
    int totalMinutes = 0;
    QDateTime filesStart;
    QDateTime filesEnd;
    bool filesChanged = false;
    int fileType = 0;
    QString outputFile;
    qint64 timeInterval = 0;  // seconds; 64 bits so that 9999 hours reach the converter
    QDateTime rangeStart;
    QDateTime rangeEnd;
    uint64_t optionBits = 0;
    int xmlSchema = 0;
    int decimalSeparator = 0;
    int columnSeparator = 0;
    QString templateFile;
    int timezoneMin = 0;
    QString optionsText;
    QString resultText;

private slots:
    void help();
};
