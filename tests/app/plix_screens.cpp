// Saves a picture of every wizard page, at the smallest and at the default
// window size, for a person to look at before a page is done; lists every
// text the page does not show whole. Settings are its own, never the user's.
// Usage (on a real display, as scripts/screens runs it):
//   plix_screens -platform xcb OUTPUT_FOLDER
// Exits 1 when a text is clipped, overlapped or outside its window.

#include "datbuilder.h"
#include "pagefiles.h"
#include "shareddata.h"
#include "converter.h"
#include "optionmask.h"
#include "progressdialog.h"
#include "textfit.h"
#include "wizard.h"

#include <QMutexLocker>
#include <QFile>

#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {
const QSize MinimumSize(630, 450);
// Time for the X server to draw what Qt sent before the picture is taken.
constexpr int SettleMs = 300;

struct Shot {
    int page;
    int type;  // the type page's entry, -1 for other pages
};

// Recordings for the file page: the real ones, one that ends in the middle of
// a long sail and one without an end time, these two in one deep folder as a
// season's logs are kept: the table must still tell them apart by name.
QStringList filesToList(const QTemporaryDir &dir)
{
    QStringList paths;
    for (const char *name : {"data/susteranna.DAT", "data/dirona.DAT", "data/dirona-noend.DAT"}) {
        const QString path = sharedFile(QLatin1String(name));
        if (path.isEmpty())
            std::fprintf(stderr, "file page: %s not found under %s\n", name, qPrintable(sharedDir()));
        else
            paths << path;
    }
    DatBuilder sail;
    sail.signature(100).frame(200, DatBuilder::canId(127250), QByteArray(8, '\x01'));
    sail.endRecord(300, 1187, DatBuilder::fatTime(2024, 6, 30, 21, 12, 44));
    DatBuilder unknown;
    unknown.signature(100).frame(200, DatBuilder::canId(127250), QByteArray(8, '\x01'));
    const QDir deep(dir.filePath(QStringLiteral("Sailing/Season_2021/July/Solent week with the whole crew")));
    deep.mkpath(QStringLiteral("."));
    const auto save = [&](const DatBuilder &recording, const char *name) {
        const QString path = deep.filePath(QLatin1String(name));
        if (recording.writeTo(path))
            paths << path;
        else
            std::fprintf(stderr, "file page: cannot write %s\n", qPrintable(path));
    };
    save(sail, "LOG00417.DAT");
    save(unknown, "LOG00418.DAT");
    return paths;
}

// Choices of a long pass through the wizard, for the summary and the final page.
void fillChoices(Wizard &w, const QString &input)
{
    w.fileType = FileTypeGpx;
    w.optionBits = OptUnitMask;
    w.timeInterval = 10;
    w.outputFile = QStringLiteral("/home/skipper/Documents/Logs/2021 summer cruise along the coast/track.gpx");
    w.files = QStringList{input, input};
    w.totalMinutes = 1441;
    w.rangeStart = QDateTime(QDate(2021, 7, 1), QTime(6, 0));
    w.rangeEnd = QDateTime(QDate(2021, 7, 2), QTime(6, 1));
    w.optionsText = QStringLiteral("Waypoints: yes\r\nAIS targets: yes");
    w.resultText = QStringLiteral("8641 points are saved to vessel's track, data of 12 vessels with AIS was added. "
                                  "Output file size is 4123456 bytes.");
}

// Shows the wizard at a page, at the smallest or the default size.
void showPage(Wizard &w, int page, bool smallest)
{
    w.setStartId(page);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        std::fprintf(stderr, "page %d: the window was not shown\n", page);
    if (smallest)
        w.resize(MinimumSize);
}

// Lists the texts that a window does not show whole; the number of those.
int reportClipped(const QWidget *window)
{
    const QStringList clipped = clippedTexts(window);
    for (const QString &problem : clipped)
        std::printf("    NOT WHOLE: %s\n", qPrintable(problem));
    return int(clipped.size());
}

// Saves a picture of `window` (or of what lies around it) and lists its
// texts not shown whole.
int saveAndCheck(const QPixmap &picture, const QString &name, const QWidget *window, const QDir &out)
{
    if (!picture.save(out.filePath(name)))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out.filePath(name)));
    std::printf("%s  %dx%d\n", qPrintable(name), window->width(), window->height());
    return reportClipped(window);
}

QString sizeSuffix(bool smallest)
{
    return smallest ? QStringLiteral("-smallest.png") : QStringLiteral("-default.png");
}

// The progress dialog in the middle of a run, and as it waits for another
// program that holds the output: its worker waits in the opening of a named
// pipe until the pictures are taken.
int takeProgressShot(bool smallest, const QDir &out)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("wait.DAT"));
    if (mkfifo(QFile::encodeName(pipe).constData(), 0600) != 0)
        return 1;
    Wizard w(QCoreApplication::applicationDirPath());
    fillChoices(w, pipe);
    w.files = QStringList{pipe};
    w.outputFile = dir.filePath(QStringLiteral("track.gpx"));
    showPage(w, Wizard::IdCheck, smallest);
    int problems = 0;
    {
        ProgressDialog dialog(&w);
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog))
            std::fprintf(stderr, "progress dialog: not shown\n");
        dialog.SetProgress(34);
        QTest::qWait(SettleMs);
        problems += saveAndCheck(w.screen()->grabWindow(dialog.winId()),
                                 QStringLiteral("7-ProgressDialog") + sizeSuffix(smallest), &dialog, out);
        // As it waits for another program that holds the output.
        dialog.SetProgress(100);
        dialog.ShowWaiting(true);
        QTest::qWait(SettleMs);
        problems += saveAndCheck(w.screen()->grabWindow(dialog.winId()),
                                 QStringLiteral("7-ProgressDialog-waiting") + sizeSuffix(smallest), &dialog, out);
        {
            // Let the worker go: skip the empty pipe without a question, and stop.
            QMutexLocker lock(&dialog.converter()->flagsMutex);
            dialog.converter()->controlFlags |= FlagStop | FlagSkipErrors;
        }
        QFile writer(pipe);
        writer.open(QIODevice::WriteOnly);
        writer.close();
        dialog.exec();
    }
    return problems;
}

int takeShot(const Shot &shot, bool smallest, const QDir &out)
{
    Wizard w(QCoreApplication::applicationDirPath());
    if (shot.page == Wizard::IdCheck || shot.page == Wizard::IdFinal)
        fillChoices(w, QStringLiteral("/home/skipper/Documents/Logs/0001.DAT"));
    if (shot.type >= 0)
        w.page(shot.page)->findChild<QComboBox *>("comboBox")->setCurrentIndex(shot.type);
    showPage(w, shot.page, smallest);
    QTest::qWait(SettleMs);
    QTemporaryDir recordings;
    if (shot.page == Wizard::IdFiles) {
        // As a sailor adds them: to the page already shown.
        QStringList paths = filesToList(recordings);
        qobject_cast<PageFiles *>(w.page(shot.page))->load_files(paths);
        QTest::qWait(SettleMs);
    }

    QString name = QStringLiteral("%1-%2").arg(shot.page).arg(QLatin1String(w.page(shot.page)->metaObject()->className()));
    if (shot.type >= 0)
        name += QStringLiteral("-type%1").arg(shot.type);
    name += sizeSuffix(smallest);
    return saveAndCheck(w.screen()->grabWindow(w.winId()), name, &w, out);
}

// The output page refusing a folder as the output file: Next pressed, and
// the picture taken of the page with the box in front of it.
int takeFolderRefusalShot(bool smallest, const QDir &out)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Logs"));
    if (!QDir().mkpath(folder))
        return 1;
    Wizard w(QCoreApplication::applicationDirPath());
    showPage(w, Wizard::IdOutput, smallest);
    QTest::qWait(SettleMs);
    w.page(Wizard::IdOutput)->findChild<QLineEdit *>(QStringLiteral("fnameEdit"))->setText(folder);

    int problems = 0;
    bool refused = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        refused = true;
        QTest::qWait(SettleMs);
        const QRect around = w.frameGeometry().united(box->frameGeometry());
        const QPixmap picture = w.screen()->grabWindow(0, around.x(), around.y(), around.width(), around.height());
        problems += saveAndCheck(picture, QStringLiteral("3-PageOutput-folder-refused") + sizeSuffix(smallest), box, out);
        problems += reportClipped(&w);
        box->button(QMessageBox::Ok)->click();
    });
    poll.start(50);
    w.next();
    poll.stop();
    if (!refused || w.currentId() != Wizard::IdOutput) {
        std::fprintf(stderr, "output page: the folder was not refused\n");
        ++problems;
    }
    return problems;
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir settings;
    if (!settings.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s [-platform xcb] OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    QCoreApplication::setOrganizationName(QStringLiteral("Norvane Ltd."));
    QCoreApplication::setApplicationName(QStringLiteral("PlixConv"));
    QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral(".")))
        return 1;

    QList<Shot> shots;
    const Wizard probe(QString{});
    for (int page : probe.pageIds()) {
        // Each output type has a description of its own length.
        if (page == Wizard::IdType)
            for (int type = 0; type < 7; ++type)
                shots << Shot{page, type};
        else
            shots << Shot{page, -1};
    }
    int problems = 0;
    for (const Shot &shot : shots)
        for (bool smallest : {true, false})
            problems += takeShot(shot, smallest, out);
    for (bool smallest : {true, false}) {
        problems += takeFolderRefusalShot(smallest, out);
        problems += takeProgressShot(smallest, out);
    }
    std::printf("%d texts not whole; pictures in %s\n", problems, qPrintable(out.absolutePath()));
    return problems ? 1 : 0;
}
