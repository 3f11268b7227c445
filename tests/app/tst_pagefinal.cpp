/*
 * Tests the wizard's final page: its form (label, button texts, minimum width and focus order),
 * the result sentence, and what its four buttons do. Each test builds a Wizard, sets the public
 * members the page reads (outputFile, resultText, files and others), then clicks buttons found by
 * object name. The open actions are checked through the URLs collected in a UrlRecorder, message
 * boxes through a ModalAnswer, and the copy action through the application clipboard. Nothing is
 * shown on screen except in startAgain, which needs a current page.
 */
#include "clipboardpath.h"
#include "modalanswer.h"
#include "pagefinal.h"
#include "urlrecorder.h"
#include "wizard.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Finds a push button by object name under the final page; findChild gives null when no child has
// that name, so every caller depends on the object names the page's form uses.
QPushButton *button(Wizard &w, const char *name)
{
    return w.page(Wizard::IdFinal)->findChild<QPushButton *>(QLatin1String(name));
}

// Creates an empty file, or truncates an existing one, by opening it for writing; QFile closes it
// when f leaves scope. It returns false when the folder is missing or not writable, and callers
// turn that into a failure with QVERIFY.
bool touch(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}
} // namespace

class TstPageFinal : public QObject
{
    Q_OBJECT
private slots:
    void form()
    {
        Wizard w(QStringLiteral("/nowhere"));
        auto *page = qobject_cast<PageFinal *>(w.page(Wizard::IdFinal));
        QVERIFY(page);
        QCOMPARE(page->layout()->objectName(), QStringLiteral("verticalLayout"));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("label_2"))->text(), QStringLiteral("Done!"));
        QCOMPARE(button(w, "openOutput")->text(), QStringLiteral("Open output file"));
        QCOMPARE(button(w, "openFolder")->text(), QStringLiteral("Open folder with file"));
        QCOMPARE(button(w, "copyClipboard")->text(), QStringLiteral("Copy file name to cliboard"));
        // At least 200, and never narrower than its text.
        QVERIFY(button(w, "copyClipboard")->minimumWidth() >= 200);
        // The minimum width must also cover sizeHint so the label is never cut, whatever font the
        // platform uses.
        QVERIFY(button(w, "copyClipboard")->minimumWidth() >= button(w, "copyClipboard")->sizeHint().width());
        QCOMPARE(button(w, "newConv")->text(), QStringLiteral("Start wizard again"));
        // These three comparisons fix the tab order: output, folder, clipboard, then restart.
        QCOMPARE(button(w, "openOutput")->nextInFocusChain(), button(w, "openFolder"));
        QCOMPARE(button(w, "openFolder")->nextInFocusChain(), button(w, "copyClipboard"));
        QCOMPARE(button(w, "copyClipboard")->nextInFocusChain(), button(w, "newConv"));
    }

    void resultText()
    {
        Wizard w(QStringLiteral("/nowhere"));
        w.resultText = QStringLiteral("12 points are saved.");
        // initializePage is called directly because the wizard is never shown here; it builds the
        // label from a fixed sentence, a space, and resultText.
        w.page(Wizard::IdFinal)->initializePage();
        QCOMPARE(w.page(Wizard::IdFinal)->findChild<QLabel *>(QStringLiteral("label"))->text(),
                 QStringLiteral("The job is succesfully finished. 12 points are saved."));
    }

    void openOutputAndFolder()
    {
        QTemporaryDir dir;
        Wizard w(QStringLiteral("/nowhere"));
        // The space in the name checks that the expected URL equals what QUrl::fromLocalFile gives
        // for such a name.
        w.outputFile = dir.filePath("a track.gpx");
        QVERIFY(touch(w.outputFile));
        UrlRecorder urls;
        ModalAnswer boxes;
        button(w, "openOutput")->click();
        button(w, "openFolder")->click();
        // One URL per click, in click order: the file itself, then its containing folder. An
        // existing file must raise no box.
        QCOMPARE(urls.urls, (QList<QUrl>{QUrl::fromLocalFile(w.outputFile), QUrl::fromLocalFile(dir.path())}));
        QVERIFY(boxes.seen().empty());
    }

    // Removed outside the program: a box names the file; the folder still opens.
    void missingOutput()
    {
        QTemporaryDir dir;
        Wizard w(QStringLiteral("/nowhere"));
        // gone.gpx is never created, but the temporary folder that should hold it does exist.
        w.outputFile = dir.filePath("gone.gpx");
        UrlRecorder urls;
        ModalAnswer boxes;
        // Ok is queued before the click so the box raised during the click is answered.
        boxes.answer(QMessageBox::Ok);
        button(w, "openOutput")->click();
        QCOMPARE(boxes.seen().size(), size_t(1));
        const SeenBox &box = boxes.seen().front();
        QCOMPARE(box.title, QStringLiteral("File is not found"));
        // CRLF pairs separate the heading from the path, and the path appears exactly as set in
        // outputFile.
        QCOMPARE(box.text, "Unable to find output file:\r\n\r\n" + w.outputFile);
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // A missing file records no URL, yet the folder click that follows still records the
        // folder that exists.
        QVERIFY(urls.urls.isEmpty());
        button(w, "openFolder")->click();
        QCOMPARE(urls.urls, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
    }

    // A relative name is taken against the working folder by all three actions.
    void relativeNameMadeAbsolute()
    {
        QTemporaryDir dir;
        const QString before = QDir::currentPath();
        // The working folder is switched so a relative outputFile resolves inside the temporary
        // folder; it is put back before the comparisons run.
        QVERIFY(QDir::setCurrent(dir.path()));
        QVERIFY(QDir().mkdir("sub"));
        QVERIFY(touch("sub/out.csv"));
        Wizard w(QStringLiteral("/nowhere"));
        w.outputFile = QStringLiteral("sub/out.csv");
        UrlRecorder urls;
        button(w, "openOutput")->click();
        button(w, "openFolder")->click();
        button(w, "copyClipboard")->click();
        QDir::setCurrent(before);
        // The expected absolute path is the temporary folder joined with the relative name, for
        // example <tmp>/sub/out.csv, and the folder URL is <tmp>/sub.
        const QString absolute = QDir(dir.path()).filePath("sub/out.csv");
        QCOMPARE(urls.urls,
                 (QList<QUrl>{QUrl::fromLocalFile(absolute), QUrl::fromLocalFile(QDir(dir.path()).filePath("sub"))}));
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), absolute);
    }

    void clipboard()
    {
        Wizard w(QStringLiteral("/nowhere"));
        w.outputFile = QStringLiteral("/tmp/logs/trip 1.gpx");
        button(w, "copyClipboard")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), QStringLiteral("/tmp/logs/trip 1.gpx"));
    }

    // What Windows gets, and that this platform keeps the path as it is.
    void clipboardPathPerPlatform()
    {
        // withBackslashes is expected to turn each forward slash into a backslash, including the
        // leading pair of a network path, while spaces stay as they are.
        QCOMPARE(withBackslashes(QStringLiteral("C:/Logs/trip.gpx")), QStringLiteral("C:\\Logs\\trip.gpx"));
        QCOMPARE(withBackslashes(QStringLiteral("//server/share/a b/x.csv")),
                 QStringLiteral("\\\\server\\share\\a b\\x.csv"));
#ifdef Q_OS_WIN
        // On Windows clipboardPath must give the backslash form.
        QCOMPARE(clipboardPath(QStringLiteral("C:/Logs/trip.gpx")), QStringLiteral("C:\\Logs\\trip.gpx"));
#else
        // Elsewhere a backslash is part of the file name and must survive unchanged.
        QCOMPARE(clipboardPath(QStringLiteral("/tmp/Logs/back\\slash.gpx")), QStringLiteral("/tmp/Logs/back\\slash.gpx"));
#endif
    }

    // Starting again shows the first page and keeps every choice.
    void startAgain()
    {
        Wizard w(QStringLiteral("/nowhere"));
        w.files = QStringList{"/data/a.DAT", "/data/b.DAT"};
        w.fileType = 3;
        w.outputFile = QStringLiteral("/data/out.xml");
        w.setStartId(Wizard::IdFinal);
        w.show();
        // With the start id set to the final page, restart makes that page current without
        // stepping through the earlier ones.
        w.restart();
        QCOMPARE(w.currentId(), int(Wizard::IdFinal));
        // The start id is moved back to the intro before the click, because the test expects
        // newConv to land on whatever page is the start page.
        w.setStartId(Wizard::IdIntro);
        button(w, "newConv")->click();
        QCOMPARE(w.currentId(), int(Wizard::IdIntro));
        // Restarting must not clear the chosen files, the file type or the output name.
        QCOMPARE(w.files, (QStringList{"/data/a.DAT", "/data/b.DAT"}));
        QCOMPARE(w.fileType, 3);
        QCOMPARE(w.outputFile, QStringLiteral("/data/out.xml"));
    }
};

QTEST_MAIN(TstPageFinal)
#include "tst_pagefinal.moc"
