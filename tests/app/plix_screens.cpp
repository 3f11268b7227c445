// Saves a picture of every wizard page, at the smallest and at the default
// window size, for a person to look at before a page is done; lists every
// text the page does not show whole. Settings are its own, never the user's.
// Usage (on a real display, as scripts/screens runs it):
//   plix_screens -platform xcb OUTPUT_FOLDER
// Exits 1 when a text is clipped, overlapped or outside its window.

#include "textfit.h"
#include "wizard.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {
const QSize MinimumSize(630, 450);
// Time for the X server to draw what Qt sent before the picture is taken.
constexpr int SettleMs = 300;

struct Shot {
    int page;
    int type;  // the type page's entry, -1 for other pages
};

int takeShot(const Shot &shot, bool smallest, const QDir &out)
{
    Wizard w(QCoreApplication::applicationDirPath());
    w.setStartId(shot.page);
    if (shot.type >= 0)
        w.page(shot.page)->findChild<QComboBox *>("comboBox")->setCurrentIndex(shot.type);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        std::fprintf(stderr, "page %d: the window was not shown\n", shot.page);
    if (smallest)
        w.resize(MinimumSize);
    QTest::qWait(SettleMs);

    QString name = QStringLiteral("%1-%2").arg(shot.page).arg(QLatin1String(w.page(shot.page)->metaObject()->className()));
    if (shot.type >= 0)
        name += QStringLiteral("-type%1").arg(shot.type);
    name += smallest ? QLatin1String("-smallest.png") : QLatin1String("-default.png");
    const QPixmap picture = w.screen()->grabWindow(w.winId());
    if (!picture.save(out.filePath(name)))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out.filePath(name)));
    std::printf("%s  %dx%d\n", qPrintable(name), w.width(), w.height());

    const QStringList clipped = clippedTexts(&w);
    for (const QString &problem : clipped)
        std::printf("    NOT WHOLE: %s\n", qPrintable(problem));
    return int(clipped.size());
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
    std::printf("%d texts not whole; pictures in %s\n", problems, qPrintable(out.absolutePath()));
    return problems ? 1 : 0;
}
