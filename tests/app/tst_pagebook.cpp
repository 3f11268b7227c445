/*
 * Tests the log book page of the wizard: the two time zone spin boxes combined into one signed
 * minute offset, the midnight page option kept inside a wider option word, and the template file
 * check with its report. Each test builds a wizard with chosen stored preferences through the
 * fixture helpers, then drives the page's widgets. It then calls nextId(), after which it checks
 * what the page wrote into the wizard's members and preferences. Templates are built in memory as
 * small ZIP archives and written into temporary folders, so each case controls exactly what the
 * page reads. File dialogs are either answered by HookedFileDialog or observed through
 * RealFileDialog.
 */
#include "filedialoganswer.h"
#include "optionmask.h"
#include "pagebook.h"
#include "testfiles.h"
#include "wizardfixture.h"
#include "zipbuilder.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <sys/stat.h>

namespace {

PageBook *bookPage(Wizard &w)
{
    // qobject_cast yields null if the page registered under IdBook is not a PageBook, and callers
    // use the result without checking it.
    return qobject_cast<PageBook *>(w.page(Wizard::IdBook));
}

QString report(PageBook *page)
{
    // The report is read back as plain text, so the expected strings below use '\n' line breaks.
    return widget<QTextEdit>(page, "textEdit")->toPlainText();
}

// An ODT-like archive whose content.xml holds one log book page with `rows`
// rows of hour and minute macros.
QByteArray logBookTemplate(int rows)
{
    // The opening paragraph holds one XXPN macro, which the report counts as page numbers ("XXPN
    // (page numbers): 1").
    QByteArray body = "<office:text><text:p>Page <text:span>XXPN</text:span></text:p>";
    // Each row adds an H<n> cell and an M<n> cell. For example, rows = 3 gives H0 M0 H1 M1 H2 M2,
    // which the page reports as "3 macro sets". rows = 0 leaves no H0, which is the "norows"
    // refusal below.
    for (int row = 0; row < rows; ++row) {
        const QByteArray r = QByteArray::number(row);
        body += "<table:table-row><table:table-cell><text:p>H" + r + "</text:p></table:table-cell>"
                + "<table:table-cell><text:p>M" + r + "</text:p></table:table-cell></table:table-row>";
    }
    body += "</office:text>";
    const QByteArray content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"><office:body>"
        + body + "</office:body></office:document-content>";
    ZipBuilder zip;
    // The mimetype entry goes in first and uncompressed, the layout OpenDocument archives use.
    zip.add(ZipBuilder::stored("mimetype", "application/vnd.oasis.opendocument.text"));
    // content.xml is deflated, so the page has to inflate it before it can count macros.
    zip.add(ZipBuilder::deflated("content.xml", content));
    return zip.finish();
}

// The path of a file written to hold `bytes`.
QString fileWith(const QString &path, const QByteArray &bytes)
{
    // qFatal stops the whole run, because a case whose file could not be written would check
    // nothing.
    if (!writeFile(path, bytes))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

class TstPageBook : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { useTestSettingsScope(); }

    void offsetsFromTheSpinBoxes_data()
    {
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("offset");
        // The minutes take the sign of the hours: -3 and 30 give -3*60 - 30 = -210.
        QTest::newRow("-3:30") << -3 << 30 << -210;
        QTest::newRow("5:45") << 5 << 45 << 345;
        // With zero hours the minutes stay positive, so 0:30 gives +30, and a negative offset
        // under one hour cannot be entered.
        QTest::newRow("0:30") << 0 << 30 << 30;
        QTest::newRow("-14:45") << -14 << 45 << -885;
        QTest::newRow("14:45") << 14 << 45 << 885;
        QTest::newRow("-1:00") << -1 << 0 << -60;
        QTest::newRow("0:00") << 0 << 0 << 0;
    }
    void offsetsFromTheSpinBoxes()
    {
        QFETCH(int, hours);
        QFETCH(int, minutes);
        QFETCH(int, offset);
        auto w = makeWizard();
        PageBook *page = bookPage(*w);
        widget<QSpinBox>(page, "timezone")->setValue(hours);
        widget<QSpinBox>(page, "timezone_min")->setValue(minutes);
        // nextId() is where the offset is taken: it must lead on to the check page and leave the
        // same value in timezoneMin and in the stored "BookTimezoneMin".
        QCOMPARE(page->nextId(), int(Wizard::IdCheck));
        QCOMPARE(w->timezoneMin, offset);
        QCOMPARE(w->prefs.value(QStringLiteral("BookTimezoneMin")).toInt(), offset);
    }

    void offsetsRestored_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("savedBack");
        QTest::newRow("-210") << QVariant(-210) << -3 << 30 << -210;
        QTest::newRow("345") << QVariant(345) << 5 << 45 << 345;
        QTest::newRow("30") << QVariant(30) << 0 << 30 << 30;
        QTest::newRow("-885") << QVariant(-885) << -14 << 45 << -885;
        QTest::newRow("885") << QVariant(885) << 14 << 45 << 885;
        // -30 splits into 0 hours and 30 minutes; zero hours cannot carry the sign, so the value
        // is saved back as +30.
        QTest::newRow("-30 comes back as 30") << QVariant(-30) << 0 << 30 << 30;
        // Hours and minutes are clamped separately. 1000 splits into 16 h 40 min, the hours clamp
        // to 14 and the 40 stays, so 14*60 + 40 = 880, even though 14:45 (885) is accepted
        // elsewhere.
        QTest::newRow("1000 clamps to 880") << QVariant(1000) << 14 << 40 << 880;
        // -100000 splits into -1666 h 40 min; the hours clamp to -14, giving -14*60 - 40 = -880.
        QTest::newRow("-100000 clamps") << QVariant(-100000) << -14 << 40 << -880;
        QTest::newRow("absent") << QVariant() << 0 << 0 << 0;
        // A value that is not a number reads as 0:00, the same as an absent key.
        QTest::newRow("text") << QVariant(QStringLiteral("UTC+2")) << 0 << 0 << 0;
    }
    void offsetsRestored()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, hours);
        QFETCH(int, minutes);
        QFETCH(int, savedBack);
        auto w = makeWizardStoring(QStringLiteral("BookTimezoneMin"), stored);
        PageBook *page = bookPage(*w);
        QCOMPARE(widget<QSpinBox>(page, "timezone")->value(), hours);
        QCOMPARE(widget<QSpinBox>(page, "timezone_min")->value(), minutes);
        // Called only for its side effect of writing the spin box values back.
        page->nextId();
        QCOMPARE(w->timezoneMin, savedBack);
        QCOMPARE(w->prefs.value(QStringLiteral("BookTimezoneMin")).toInt(), savedBack);
    }

    void newPageAtMidnight_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("checked");
        QTest::newRow("absent") << QVariant() << false;
        // Every bit of the low mask except the midnight bit is set, so the box must stay clear:
        // only that single bit decides it.
        QTest::newRow("every other bit") << QVariant(qulonglong(0x1FFFFF & ~uint64_t(OptNewPageAtMidnight))) << false;
        QTest::newRow("the bit") << QVariant(qulonglong(OptNewPageAtMidnight)) << true;
        QTest::newRow("the bit with units") << QVariant(qulonglong(OptUnitMask | OptNewPageAtMidnight)) << true;
        // A bit above the low 32 is set as well, so the word must be read as a full 64-bit value
        // without losing the midnight bit.
        QTest::newRow("beyond 32 bits") << QVariant(qulonglong(0x100000000ull | OptNewPageAtMidnight)) << true;
        QTest::newRow("text") << QVariant(QStringLiteral("yes")) << false;
    }
    void newPageAtMidnight()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, checked);
        auto w = makeWizardStoring(QStringLiteral("BookOptions"), stored);
        PageBook *page = bookPage(*w);
        auto *box = widget<QCheckBox>(page, "newpageBox");
        QCOMPARE(box->isChecked(), checked);

        // Only the midnight bit changes; the word is stored whole.
        w->optionBits = OptUnitMask | OptDepth;
        box->setChecked(true);
        page->nextId();
        // Checking the box adds only the midnight bit and leaves the unit and depth bits as they
        // were.
        QCOMPARE(qulonglong(w->optionBits), qulonglong(OptUnitMask | OptDepth | OptNewPageAtMidnight));
        QCOMPARE(w->prefs.value(QStringLiteral("BookOptions")).toULongLong(), qulonglong(w->optionBits));
        box->setChecked(false);
        page->nextId();
        // Clearing the box removes only that bit, and the stored word follows the member.
        QCOMPARE(qulonglong(w->optionBits), qulonglong(OptUnitMask | OptDepth));
        QCOMPARE(w->prefs.value(QStringLiteral("BookOptions")).toULongLong(), qulonglong(OptUnitMask | OptDepth));
    }

    // With nothing stored the template beside the program is checked while
    // the wizard is built.
    void defaultTemplateBesideTheProgram()
    {
        QTemporaryDir appDir;
        fileWith(appDir.filePath(QStringLiteral("logbook.odt")), logBookTemplate(3));
        // The second argument gives the program's folder, where the default logbook.odt is looked
        // for when no "Template" key is stored.
        auto w = makeWizard({}, appDir.path());
        PageBook *page = bookPage(*w);
        const QString path = appDir.path() + QStringLiteral("/logbook.odt");
        QCOMPARE(widget<QLineEdit>(page, "fileEdit")->text(), path);
        QVERIFY(page->isComplete());
        QVERIFY2(report(page).startsWith(QStringLiteral("3 macro sets are found in template:\n") + path), qPrintable(report(page)));

        // The default path is still shown when no file exists there, but the page stays incomplete
        // and reports only "File is not found.".
        auto missing = makeWizard({}, QStringLiteral("/nowhere"));
        QCOMPARE(widget<QLineEdit>(bookPage(*missing), "fileEdit")->text(), QStringLiteral("/nowhere/logbook.odt"));
        QVERIFY(!bookPage(*missing)->isComplete());
        QCOMPARE(report(bookPage(*missing)), QStringLiteral("File is not found."));
    }

    void templateAcceptedWithItsReport()
    {
        QTemporaryDir dir;
        const QString path = fileWith(dir.filePath(QStringLiteral("mine.odt")), logBookTemplate(4));
        auto w = makeWizard({{QStringLiteral("Template"), path}});
        PageBook *page = bookPage(*w);
        QCOMPARE(widget<QLineEdit>(page, "fileEdit")->text(), path);
        QVERIFY(page->isComplete());
        const QString shown = report(page);
        QVERIFY2(shown.startsWith(QStringLiteral("4 macro sets are found in template:\n") + path
                                  + QStringLiteral("\n\nTemplate units settings (XX:) are NOT found")),
                 qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("XXPN (page numbers): 1\n")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("Hn (hour): 4\n")), qPrintable(shown));
        // The report has no carriage returns, unlike optionsText below, which uses "\r\n".
        QVERIFY(!shown.contains(QLatin1Char('\r')));

        // The template is taken only at nextId(): the path goes to the member and the preferences,
        // and the row count goes into optionsText for the summary page.
        page->nextId();
        QCOMPARE(w->templateFile, path);
        QCOMPARE(w->prefs.value(QStringLiteral("Template")).toString(), path);
        QCOMPARE(w->optionsText,
                 QStringLiteral("Logbook template: ") + path + QStringLiteral("\r\nNumber of records in template: 4\r\n"));
    }

    void templateRefused_data()
    {
        QTest::addColumn<QString>("kind");
        // The four kinds that give "File is not found." are a folder, a missing file, an empty
        // path and a named pipe. None of these is a regular file.
        QTest::addColumn<QString>("shown");  // "" for "File is not found."; else the report's first line
        QTest::newRow("folder") << "folder" << "";
        QTest::newRow("missing file") << "missing" << "";
        QTest::newRow("empty path") << "empty" << "";
        QTest::newRow("pipe") << "fifo" << "";
        QTest::newRow("not a ZIP") << "text" << "Template file is broken (1):";
        QTest::newRow("no content.xml") << "nocontent" << "Template file is broken (2):";
        QTest::newRow("no hour macro") << "norows" << "H0 macro is not found in template:";
        QTest::newRow("content beyond the cap") << "huge" << "Template file is broken (2):";
    }
    void templateRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("t.odt"));
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("empty")) {
            path.clear();
        } else if (kind == QLatin1String("fifo")) {
            // mkfifo returns 0 on success. The pipe then exists at the path but is not a regular
            // file.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("text")) {
            // 4096 bytes of 'x' are not a ZIP archive at all, so the refusal comes with code 1.
            fileWith(path, QByteArray(4096, 'x'));
        } else if (kind == QLatin1String("nocontent")) {
            ZipBuilder zip;
            // This is a valid archive without content.xml, which the page refuses with code 2.
            zip.add(ZipBuilder::stored("styles.xml", QByteArray(200, ' ')));
            fileWith(path, zip.finish());
        } else if (kind == QLatin1String("huge")) {
            // Small on disk, too large once inflated: refused, not held.
            ZipBuilder zip;
            zip.add(ZipBuilder::deflated("content.xml", QByteArray(65 * 1024 * 1024, ' '), 9));
            fileWith(path, zip.finish());
        } else if (kind == QLatin1String("norows")) {
            fileWith(path, logBookTemplate(0));
        }
        // Start from an accepted template: the refusal must undo it.
        const QString good = fileWith(dir.filePath(QStringLiteral("good.odt")), logBookTemplate(2));
        auto w = makeWizard({{QStringLiteral("Template"), good}});
        PageBook *page = bookPage(*w);
        QVERIFY(page->isComplete());
        // The spy checks that the page tells the wizard when its completeness changes, which is
        // how the Next button gets updated.
        QSignalSpy changed(page, &QWizardPage::completeChanged);
        // Setting the text is enough to run the check; no nextId() call is needed for the report
        // and completeness to change.
        widget<QLineEdit>(page, "fileEdit")->setText(path);
        QVERIFY(changed.count() > 0);
        QVERIFY(!page->isComplete());
        if (shown.isEmpty())
            QCOMPARE(report(page), QStringLiteral("File is not found."));
        else
            QCOMPARE(report(page), shown + QStringLiteral("\n\n") + path);
        // A refused template is still written into optionsText, with its path and a record count
        // of 0.
        page->nextId();
        QCOMPARE(w->optionsText, QStringLiteral("Logbook template: ") + path
                                     + QStringLiteral("\r\nNumber of records in template: 0\r\n"));
    }

    // The report is shown as text: a path that looks like markup stays as it is.
    void reportIsPlainText()
    {
        QTemporaryDir dir;
        // 300 bytes of 'x' make the file an invalid ZIP. The markup-like name must then appear
        // unchanged after the code 1 report line.
        const QString path = fileWith(dir.filePath(QStringLiteral("<b>bold<b> &amp;.odt")), QByteArray(300, 'x'));
        auto w = makeWizard({{QStringLiteral("Template"), path}});
        QCOMPARE(report(bookPage(*w)), QStringLiteral("Template file is broken (1):\n\n") + path);
    }

    void browse()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("a"))));
        const QString start = fileWith(dir.filePath(QStringLiteral("a/start.odt")), logBookTemplate(1));
        const QString chosen = fileWith(dir.filePath(QStringLiteral("chosen.odt")), logBookTemplate(5));
        auto w = makeWizard({{QStringLiteral("Template"), start}});
        PageBook *page = bookPage(*w);
        auto *edit = widget<QLineEdit>(page, "fileEdit");
        {
            // The hooked dialog answers with `chosen`. The request it records must open in the
            // folder of the current template, dir/a, with the ODT filter.
            HookedFileDialog dialog(chosen);
            widget<QPushButton>(page, "browseButton")->click();
            QCOMPARE(dialog.calls, 1);
            QCOMPARE(dialog.request.kind, FileDialogRequest::OpenExistingFile);
            QCOMPARE(dialog.request.folder, dir.filePath(QStringLiteral("a")));
            QCOMPARE(dialog.request.filter, QStringLiteral("Open Document Text (*.odt)"));
            QCOMPARE(edit->text(), chosen);
            QVERIFY(report(page).startsWith(QStringLiteral("5 macro sets")));
        }
        {
            // An empty answer stands for a cancelled dialog: the edit keeps its previous path and
            // the page stays complete.
            HookedFileDialog cancelled{QString()};
            widget<QPushButton>(page, "browseButton")->click();
            QCOMPARE(cancelled.calls, 1);
            QCOMPARE(edit->text(), chosen);
            QVERIFY(page->isComplete());
        }
        // The real dialog: one existing file, in detail view, where the path points.
        RealFileDialog real(start);
        widget<QPushButton>(page, "browseButton")->click();
        QVERIFY(real.seen.shown);
        QCOMPARE(real.seen.acceptMode, QFileDialog::AcceptOpen);
        QCOMPARE(real.seen.fileMode, QFileDialog::ExistingFile);
        QCOMPARE(real.seen.viewMode, QFileDialog::Detail);
        // The folder is dir and not dir/a, because by now the edit holds chosen.odt; the dialog
        // opens where the current path points.
        QCOMPARE(real.seen.folder, QDir(dir.path()).absolutePath());
        QCOMPARE(real.seen.nameFilters, QStringList{QStringLiteral("Open Document Text (*.odt)")});
        // RealFileDialog ends with `start` selected, so the edit and report switch back to the
        // one-row template.
        QCOMPARE(edit->text(), start);
        QVERIFY(report(page).startsWith(QStringLiteral("1 macro sets")));
    }
};

QTEST_MAIN(TstPageBook)
#include "tst_pagebook.moc"
