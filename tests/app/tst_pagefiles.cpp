#include "elidedpath.h"
#include "logreader.h"
#include "pagefiles.h"
#include "wizard.h"

#include "datbuilder.h"
#include "modalanswer.h"
#include "readfault.h"
#include "shareddata.h"
#include "testfiles.h"
#include "tools.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPaintEngine>
#include <QCursor>
#include <QScrollBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A page whose add dialogs answer with prepared paths.
class ScriptedPage : public PageFiles
{
public:
    using PageFiles::PageFiles;
    QStringList filesToChoose;
    QStringList foldersToChoose;
    QStringList startFolders; // where each dialog would have opened

protected:
    QStringList chooseFiles(const QString &startFolder) override
    {
        startFolders.append(startFolder);
        return filesToChoose;
    }
    QStringList chooseFolders(const QString &startFolder) override
    {
        startFolders.append(startFolder);
        return foldersToChoose;
    }
};

// A recording that ends at `end` (UTC) after `minutes`, with an end record.
QByteArray datEndingAt(const QDateTime &end, uint16_t minutes)
{
    DatBuilder b;
    b.signature(100).frame(200, DatBuilder::canId(127250), QByteArray(8, '\x01'));
    b.endRecord(300, minutes, DatBuilder::fatTime(end));
    return b.bytes();
}

// A recording without end record and without time messages: no end time.
QByteArray datWithoutTime()
{
    DatBuilder b;
    b.signature(100);
    for (int i = 0; i < 5; ++i)
        b.frame(uint16_t(200 + i * 10), DatBuilder::canId(127250), QByteArray(8, '\x01'));
    return b.bytes();
}

QByteArray datVersion5()
{
    QByteArray b(64, '\0');
    b.replace(8, 8, "PLIX v05");
    return b;
}

QDateTime utc(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    t.setTimeSpec(Qt::UTC);
    return t;
}

// The file with a given spec: "HH:mm:ss/minutes" on 2024-05-10 (a known end)
// or "unknown" (no end time). "v5" and "tiny" give the two refused kinds.
QByteArray datFromSpec(const QString &spec)
{
    if (spec == QLatin1String("unknown"))
        return datWithoutTime();
    if (spec == QLatin1String("v5"))
        return datVersion5();
    if (spec == QLatin1String("tiny"))
        return QByteArray(10, '\x01');
    const QStringList parts = spec.split(QLatin1Char('/'));
    return datEndingAt(utc(QStringLiteral("2024-05-10 ") + parts[0]), uint16_t(parts.value(1).toUInt()));
}

struct Fixture {
    QTemporaryDir dir;
    Wizard wizard{QStringLiteral("/nowhere")};
    ScriptedPage page{&wizard};
    ModalAnswer boxes;

    // The cursor each box was shown with.
    struct CursorAtBoxes : QObject {
        QList<QCursor> cursors;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Show && qobject_cast<QMessageBox *>(o)) {
                const QCursor *c = QApplication::overrideCursor();
                cursors.append(c ? *c : QCursor(Qt::ArrowCursor));
            }
            return false;
        }
    } boxCursors;
    const QList<QCursor> &cursorsAtBoxes = boxCursors.cursors;

    Fixture()
    {
        wizard.prefs.clear();
        qApp->installEventFilter(&boxCursors);
    }

    QString path(const QString &name) const { return dir.filePath(name); }
    // Writes "name=spec" files and returns their paths in the same order.
    QStringList make(const QStringList &specs)
    {
        QStringList paths;
        for (const QString &s : specs) {
            const QString name = s.section(QLatin1Char('='), 0, 0);
            if (!writeFile(path(name), datFromSpec(s.section(QLatin1Char('='), 1))))
                qFatal("cannot write fixture");
            paths.append(path(name));
        }
        return paths;
    }
    QTableWidget *table() { return page.findChild<QTableWidget *>(QStringLiteral("tableWidget")); }
    QPushButton *button(const char *name) { return page.findChild<QPushButton *>(QLatin1String(name)); }
    // The listed rows as "name|time|duration", names relative to the folder.
    QStringList rows()
    {
        QStringList out;
        for (int r = 0; r < table()->rowCount(); ++r)
            out.append(QDir(dir.path()).relativeFilePath(table()->item(r, 0)->text()) + QLatin1Char('|') +
                       table()->item(r, 1)->text() + QLatin1Char('|') + table()->item(r, 2)->text());
        return out;
    }
    QStringList names()
    {
        QStringList out;
        for (const QString &r : rows())
            out.append(r.section(QLatin1Char('|'), 0, 0));
        return out;
    }
    void addFiles(const QStringList &paths)
    {
        page.filesToChoose = paths;
        button("pushButton_add")->click();
    }
    void addFolders(const QStringList &folders)
    {
        page.foldersToChoose = folders;
        button("pushButton")->click();
    }
};

const QString SkipQuestion = QStringLiteral("Do you want to skip error messages? Press Cancel to abort operation.");

// The width the path column gets when the time and duration columns keep
// theirs and a vertical scroll bar has its room.
int pathRest(const QTableWidget *t)
{
    return t->width() - 1 - 15 - t->columnWidth(1) - t->columnWidth(2);
}

// The file page of `f`'s wizard listing the files of `specs`, shown for the
// first time wide enough for its columns to fit; returns its table.
QTableWidget *showListing(Fixture &f, const QStringList &specs)
{
    QStringList paths = f.make(specs);
    auto *page = qobject_cast<PageFiles *>(f.wizard.page(Wizard::IdFiles));
    page->load_files(paths);
    f.wizard.resize(900, 600);
    f.wizard.show();
    f.wizard.next();
    return page->findChild<QTableWidget *>();
}

// The lines of text a widget paints, top to bottom, each as one text: what
// a person reads in it.
class PaintedText : public QPaintDevice
{
public:
    explicit PaintedText(QWidget *widget)
        : widget(widget)
    {
        widget->render(this);
    }
    QStringList lines() const { return engine.lines.values(); }

    QPaintEngine *paintEngine() const override { return &engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return widget->width();
        case PdmHeight:
            return widget->height();
        case PdmWidthMM:
            return widget->widthMM();
        case PdmHeightMM:
            return widget->heightMM();
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return widget->logicalDpiX();
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return widget->logicalDpiY();
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        default:
            return 1;
        }
    }

private:
    // Collects every text item at its baseline; pieces of one line (a
    // glyph from another font) join up in the order they are drawn.
    struct Engine : QPaintEngine {
        Engine()
            : QPaintEngine(AllFeatures)
        {
        }
        QMap<int, QString> lines;
        QTransform transform;
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &state) override
        {
            if (state.state() & DirtyTransform)
                transform = state.transform();
        }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &at, const QTextItem &item) override
        {
            lines[qRound(transform.map(at).y())] += item.text();
        }
        Type type() const override { return User; }
    };
    QWidget *widget;
    mutable Engine engine;
};

} // namespace

Q_DECLARE_METATYPE(QMessageBox::StandardButton)

class TstPageFiles : public QObject
{
    Q_OBJECT
private slots:
    void form()
    {
        Fixture f;
        QCOMPARE(f.page.objectName(), QStringLiteral("PageFiles"));
        QCOMPARE(f.page.title(), QStringLiteral("Select source files"));
        QCOMPARE(f.page.subTitle(), QStringLiteral("Add Wakelog .DAT files to process"));
        QCOMPARE(f.page.layout()->objectName(), QStringLiteral("gridLayout"));
        QCOMPARE(f.wizard.page(Wizard::IdFiles)->metaObject()->className(), "PageFiles");

        QTableWidget *t = f.table();
        QVERIFY(t);
        QCOMPARE(t->columnCount(), 3);
        const QStringList headers{QStringLiteral("File"), QStringLiteral("Last record time"),
                                  QStringLiteral("Duration, min")};
        for (int c = 0; c < 3; ++c)
            QCOMPARE(t->horizontalHeaderItem(c)->text(), headers[c]);
        QCOMPARE(t->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(t->selectionMode(), QAbstractItemView::MultiSelection);
        QCOMPARE(t->selectionBehavior(), QAbstractItemView::SelectRows);
        QVERIFY(!t->showGrid());
        QVERIFY(!t->wordWrap());
        QVERIFY(!t->isCornerButtonEnabled());
        QCOMPARE(t->horizontalHeader()->defaultSectionSize(), 110);
        QVERIFY(!t->horizontalHeader()->highlightSections());
        QVERIFY(t->verticalHeader()->isHidden());

        const struct {
            const char *name;
            const char *text;
            bool enabled;
        } buttons[] = {{"pushButton_add", "Add files...", true},
                       {"pushButton", "Add folders...", true},
                       {"pushButton_delsel", "Remove selected", false},
                       {"pushButton_clear", "Remove all", false}};
        auto *row = f.page.findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout"));
        QVERIFY(row);
        QCOMPARE(row->count(), 7);
        for (int i = 0; i < 4; ++i) {
            QPushButton *b = f.button(buttons[i].name);
            QVERIFY2(b, buttons[i].name);
            QCOMPARE(b->text(), QLatin1String(buttons[i].text));
            QCOMPARE(b->isEnabled(), buttons[i].enabled);
            QCOMPARE(row->itemAt(2 * i)->widget(), b);
            QCOMPARE(row->stretch(2 * i), 2);
            if (i < 3) {
                QVERIFY(row->itemAt(2 * i + 1)->spacerItem());
                QCOMPARE(row->stretch(2 * i + 1), 1);
            }
        }
        // Tab order: the four buttons, then the table.
        QWidget *w = f.button("pushButton_add");
        const QList<QWidget *> order{f.button("pushButton"), f.button("pushButton_delsel"),
                                     f.button("pushButton_clear"), t};
        for (QWidget *next : order) {
            w = w->nextInFocusChain();
            while (w->focusPolicy() == Qt::NoFocus)
                w = w->nextInFocusChain();
            QCOMPARE(w, next);
        }
        QVERIFY(!f.page.isComplete());
    }

    // Rows sort by the last record time text, then by the path; the order of
    // adding does not matter, and a file without an end time goes last.
    void order_data()
    {
        QTest::addColumn<QStringList>("specs");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("by time") << QStringList{"a=12:00:00/5", "b=10:00:00/5", "c=11:00:00/5"}
                                 << QStringList{"b", "c", "a"};
        QTest::newRow("equal times by path")
            << QStringList{"c=10:00:00/1", "a=10:00:00/1", "b=10:00:00/1"} << QStringList{"a", "b", "c"};
        QTest::newRow("path order is case-sensitive")
            << QStringList{"a=10:00:00/1", "B=10:00:00/1"} << QStringList{"B", "a"};
        QTest::newRow("seconds count") << QStringList{"a=10:00:02/1", "b=10:00:00/1"} << QStringList{"b", "a"};
        QTest::newRow("unknown last") << QStringList{"a=unknown", "z=23:59:58/1", "b=00:00:00/1"}
                                      << QStringList{"b", "z", "a"};
        QTest::newRow("unknowns by path") << QStringList{"n2=unknown", "n1=unknown", "d=10:00:00/1"}
                                          << QStringList{"d", "n1", "n2"};
    }
    void order()
    {
        QFETCH(QStringList, specs);
        QFETCH(QStringList, expected);
        Fixture f;
        const QStringList paths = f.make(specs);
        // One file per add action, and all at once: the same order.
        for (const QString &p : paths)
            f.addFiles({p});
        QCOMPARE(f.names(), expected);
        f.button("pushButton_clear")->click();
        f.addFiles(paths);
        QCOMPARE(f.names(), expected);
        QCOMPARE(f.wizard.files.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(f.wizard.files[i], f.path(expected[i]));
        QVERIFY(f.boxes.seen().empty());
    }

    // The same file three times in one add action.
    void duplicates_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<int>("questions");
        QTest::newRow("Yes: the rest passed over silently") << QMessageBox::Yes << 1;
        QTest::newRow("No: asked again") << QMessageBox::No << 2;
        QTest::newRow("Cancel: the rest not looked at") << QMessageBox::Cancel << 1;
    }
    void duplicates()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(int, questions);
        Fixture f;
        const QString a = f.make({"a=10:00:00/3"}).first();
        const QString b = f.make({"b=11:00:00/3"}).first();
        f.boxes.answer({answer, answer});
        f.addFiles({a, a, a, b});
        QCOMPARE(int(f.boxes.seen().size()), questions);
        for (const SeenBox &box : f.boxes.seen()) {
            QCOMPARE(box.title, QStringLiteral("File error"));
            QCOMPARE(box.text, QStringLiteral("File is already in the list:\r\n\r\n") + a + "\r\n\r\n" + SkipQuestion);
            QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            QCOMPARE(box.icon, QMessageBox::Question);
        }
        // Never added twice, whatever the answer; Cancel leaves b out.
        const QStringList listed = answer == QMessageBox::Cancel ? QStringList{"a"} : QStringList{"a", "b"};
        QCOMPARE(f.names(), listed);

        // The skip holds for one add action: the next asks again.
        f.boxes.clear();
        f.boxes.answer(QMessageBox::No);
        f.addFiles({a});
        QCOMPARE(int(f.boxes.seen().size()), 1);
        QCOMPARE(f.boxes.pending(), 0);
    }

    // Files the reader refuses: its text, then the skip question.
    void refused_data()
    {
        QTest::addColumn<QStringList>("specs");
        QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
        QTest::addColumn<QStringList>("asked");   // "name:reader text" per question
        QTest::addColumn<QStringList>("listed");
        const QString v5 = QStringLiteral(
            "This file have PLIX v5 format (only files in v4 format may be processed with PLIX Converter)");
        const QString small = QStringLiteral("File is too small");
        QTest::newRow("version 5, No") << QStringList{"v=v5", "g=10:00:00/1"}
                                       << QList<QMessageBox::StandardButton>{QMessageBox::No}
                                       << QStringList{"v:" + v5} << QStringList{"g"};
        QTest::newRow("10 bytes, No") << QStringList{"t=tiny", "g=10:00:00/1"}
                                      << QList<QMessageBox::StandardButton>{QMessageBox::No}
                                      << QStringList{"t:" + small} << QStringList{"g"};
        QTest::newRow("No asks again")
            << QStringList{"v=v5", "t=tiny", "g=10:00:00/1"}
            << QList<QMessageBox::StandardButton>{QMessageBox::No, QMessageBox::No}
            << QStringList{"v:" + v5, "t:" + small} << QStringList{"g"};
        QTest::newRow("Yes skips the next errors")
            << QStringList{"v=v5", "t=tiny", "g=10:00:00/1"}
            << QList<QMessageBox::StandardButton>{QMessageBox::Yes} << QStringList{"v:" + v5}
            << QStringList{"g"};
        QTest::newRow("Cancel stops")
            << QStringList{"g=10:00:00/1", "t=tiny", "h=11:00:00/1"}
            << QList<QMessageBox::StandardButton>{QMessageBox::Cancel} << QStringList{"t:" + small}
            << QStringList{"g"};
        QTest::newRow("missing file") << QStringList{"g=10:00:00/1", "missing"}
                                      << QList<QMessageBox::StandardButton>{QMessageBox::No}
                                      << QStringList{"missing:Unable to open the file"} << QStringList{"g"};
        // An error skip does not skip duplicates, nor the other way round.
        QTest::newRow("skips are apart")
            << QStringList{"g=10:00:00/1", "t=tiny", "g", "v=v5", "g"}
            << QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::Yes}
            << QStringList{"t:" + small, "g:dup"} << QStringList{"g"};
    }
    void refused()
    {
        QFETCH(QStringList, specs);
        QFETCH(QList<QMessageBox::StandardButton>, answers);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, listed);
        Fixture f;
        QStringList paths;
        for (const QString &s : specs)
            paths.append(s.contains(QLatin1Char('=')) ? f.make({s}).first() : f.path(s));
        for (QMessageBox::StandardButton a : answers)
            f.boxes.answer(a);
        f.addFiles(paths);
        QCOMPARE(int(f.boxes.seen().size()), asked.size());
        for (int i = 0; i < asked.size(); ++i) {
            const QString path = f.path(asked[i].section(QLatin1Char(':'), 0, 0));
            const QString reason = asked[i].section(QLatin1Char(':'), 1);
            const QString expected = reason == QLatin1String("dup")
                                         ? "File is already in the list:\r\n\r\n" + path + "\r\n\r\n" + SkipQuestion
                                         : reason + ":\r\n\r\n" + path + "\r\n\r\n" + SkipQuestion;
            QCOMPARE(f.boxes.seen()[i].title, QStringLiteral("File error"));
            QCOMPARE(f.boxes.seen()[i].text, expected);
            QCOMPARE(f.boxes.seen()[i].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        }
        QCOMPARE(f.names(), listed);
        QCOMPARE(f.boxes.pending(), 0);
        // The questions come with the normal cursor, and the wait ends with the action.
        for (const QCursor &c : f.cursorsAtBoxes)
            QCOMPARE(c.shape(), Qt::ArrowCursor);
        QCOMPARE(int(f.cursorsAtBoxes.size()), asked.size());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(f.table()->updatesEnabled());
    }

    // A file with a bad sector: where the check meets it, the file is listed
    // with the times of the part that can be read (those of that part as a
    // recording of its own) and the user is told that it cannot be read
    // whole; Cancel stops adding. A bad sector the check does not read (it
    // reads only the ends of a recording with its end record) is told by
    // the conversion. A header that cannot be read lists nothing.
    void readError_data()
    {
        QTest::addColumn<bool>("endRecord");
        QTest::addColumn<int>("at");   // the bad sector; -1: over the end record
        QTest::addColumn<QString>("listed");  // "part", "whole" or "" (not listed)
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("answer");
        QTest::newRow("no end record, middle") << false << 800000 << "part" << true << int(QMessageBox::No);
        QTest::newRow("no end record, first block") << false << 100000 << "part" << true << int(QMessageBox::No);
        QTest::newRow("no end record, Cancel") << false << 800000 << "part" << true << int(QMessageBox::Cancel);
        QTest::newRow("no end record, Yes") << false << 800000 << "part" << true << int(QMessageBox::Yes);
        QTest::newRow("end record, first block") << true << 100000 << "part" << true << int(QMessageBox::No);
        QTest::newRow("end record, over it") << true << -1 << "part" << true << int(QMessageBox::No);
        QTest::newRow("end record, middle") << true << 800000 << "whole" << false << int(QMessageBox::No);
        QTest::newRow("the header") << true << 0 << "" << true << int(QMessageBox::No);
    }
    void readError()
    {
        QFETCH(bool, endRecord);
        QFETCH(int, at);
        QFETCH(QString, listed);
        QFETCH(bool, asked);
        QFETCH(int, answer);
        const qint64 start = utc(QStringLiteral("2024-05-10 08:00:00")).toMSecsSinceEpoch();
        const QByteArray bytes = readfault::largeRecording(start, endRecord).bytes();
        readfault::BadSector bad;
        bad.at = at < 0 ? bytes.size() - bad.length : at;
        const QString unreadable = readfault::childFile();
        if (unreadable.isEmpty()) {
            QTemporaryDir dir;
            const QString path = dir.filePath("card.DAT");
            QVERIFY(writeFile(path, bytes));
            // The part that can be read, as a recording of its own.
            QVERIFY(writeFile(dir.filePath("part.DAT"), bytes.left(int(bad.at))));
            QVERIFY(readfault::runTestInChild(path, bad));
            return;
        }
        // In the child, where the reads of that file's bad sector fail.
        Fixture f;
        const QStringList good = f.make({"g=10:00:00/1", "h=11:00:00/1"});
        if (asked)
            f.boxes.answer(QMessageBox::StandardButton(answer));
        f.boxes.answer(QMessageBox::No);
        f.addFiles({unreadable, good[0]});
        f.addFiles({unreadable + "2", good[1]});  // a second action asks again (a missing file)
        QStringList expected;
        if (listed == "part") {
            LogReader part(0);
            part.SetNewFile(QFileInfo(unreadable).dir().filePath("part.DAT"));
            QCOMPARE(part.ValidateHeader(), int(HeaderUsable));
            QVERIFY(!part.ReadFailed());
            expected.append(unreadable + '|' + part.LastRecordTimeLocal() + '|' + part.Duration());
        } else if (listed == "whole") {
            expected.append(unreadable + "|2024-05-10 08:20:00|20");
        }
        if (answer != QMessageBox::Cancel || !asked)
            expected.append(good[0] + "|2024-05-10 10:00:00|1");
        expected.append(good[1] + "|2024-05-10 11:00:00|1");
        QStringList rows;
        for (int r = 0; r < f.table()->rowCount(); ++r)
            rows.append(f.table()->item(r, 0)->text() + '|' + f.table()->item(r, 1)->text() + '|' +
                        f.table()->item(r, 2)->text());
        QCOMPARE(rows, expected);
        QStringList questions;
        for (const SeenBox &b : f.boxes.seen())
            questions.append(b.text);
        QStringList expectedQuestions;
        if (asked)
            expectedQuestions.append("File read error:\r\n\r\n" + unreadable + "\r\n\r\n" + SkipQuestion);
        // After Yes the rest of that action is not asked about; the next action asks again.
        expectedQuestions.append("Unable to open the file:\r\n\r\n" + unreadable + "2\r\n\r\n" + SkipQuestion);
        QCOMPARE(questions, expectedQuestions);
        QCOMPARE(f.boxes.pending(), 0);
        if (listed == "part")
            QVERIFY(f.table()->item(0, 2)->text().toInt() < 20);
    }

    // Cancel keeps what the action listed before it; the folder of the
    // action's last path is already remembered, and both dialogs open there.
    void cancelKeepsAndRemembers()
    {
        Fixture f;
        const QStringList paths = f.make({"one/g=10:00:00/1", "one/t=tiny", "two/h=11:00:00/1"});
        QCOMPARE(f.wizard.prefs.value("OpenFolder").toString(), QString());
        f.boxes.answer(QMessageBox::Cancel);
        f.addFiles(paths);
        QCOMPARE(f.names(), QStringList{"one/g"});
        QCOMPARE(f.wizard.prefs.value("OpenFolder").toString(), f.path("two"));
        QVERIFY(f.button("pushButton_clear")->isEnabled());
        QCOMPARE(f.wizard.files, QStringList{paths[0]});

        f.addFiles({});
        f.addFolders({});
        const QStringList starts{QString(), f.path("two"), f.path("two")};
        QCOMPARE(f.page.startFolders, starts);
        // A cancelled dialog changes nothing.
        QCOMPARE(f.names(), QStringList{"one/g"});
        QCOMPARE(f.wizard.prefs.value("OpenFolder").toString(), f.path("two"));
        QVERIFY(f.boxes.seen().size() == 1);
    }

    // The folder scan: direct subfolders first (name order ignoring case),
    // then the folder; "*.DAT" in any letter case, once; no symbolic links,
    // nothing deeper. Refused files show the order in which they were looked at.
    void folderScan()
    {
        Fixture f;
        const QStringList names{"root/x.DAT", "root/y.dat", "root/z.Dat", "root/a.dat", "root/B.DAT",
                                "root/sub/a.DAT", "root/sub/deeper/b.DAT", "root/alpha/c.DAT", "root/Beta/d.DAT"};
        for (const QString &n : names)
            QVERIFY(writeFile(f.path(n), QByteArray(10, '\x01')));
        QVERIFY(writeFile(f.path("root/notes.txt"), "x"));
        QVERIFY(writeFile(f.path("root/x.DAT.bak"), "x"));
        QVERIFY(QFile::link(f.path("root/x.DAT"), f.path("root/link.DAT")));
        QVERIFY(QFile::link(f.path("root/sub"), f.path("root/sublink")));
        QDir().mkpath(f.path("root/empty"));

        for (int i = 0; i < 8; ++i)
            f.boxes.answer(QMessageBox::No);
        f.addFolders({f.path("root")});
        QStringList asked;
        for (const SeenBox &b : f.boxes.seen())
            asked.append(QDir(f.dir.path()).relativeFilePath(b.text.section(QStringLiteral("\r\n\r\n"), 1, 1)));
        QCOMPARE(asked, (QStringList{"root/alpha/c.DAT", "root/Beta/d.DAT", "root/sub/a.DAT", "root/a.dat",
                                     "root/B.DAT", "root/x.DAT", "root/y.dat", "root/z.Dat"}));
        QCOMPARE(f.boxes.pending(), 0);
        QCOMPARE(f.wizard.prefs.value("OpenFolder").toString(), f.path("root"));

        // add_dir_files alone: the folder's own files, appended.
        QStringList list{"before"};
        QDir sub(f.path("root/sub"));
        f.page.add_dir_files(sub, list);
        QCOMPARE(list, (QStringList{"before", f.path("root/sub/a.DAT")}));
    }

    void folderScanLists()
    {
        Fixture f;
        f.make({"root/x.DAT=10:00:00/1", "root/y.dat=10:00:00/2", "root/z.Dat=09:00:00/3", "root/sub/a.DAT=unknown"});
        // A second folder that vanished is passed over.
        f.addFolders({f.path("root"), f.path("gone")});
        QCOMPARE(f.names(), (QStringList{"root/z.Dat", "root/x.DAT", "root/y.dat", "root/sub/a.DAT"}));
        QVERIFY(f.boxes.seen().empty());
    }

    void folderWithoutFiles_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::newRow("two levels down") << QStringList{"root/a/b/deep.DAT"};
        QTest::newRow("other extensions") << QStringList{"root/x.DA", "root/x.DATA", "root/sub/y.txt"};
        QTest::newRow("nothing") << QStringList{};
    }
    void folderWithoutFiles()
    {
        QFETCH(QStringList, files);
        Fixture f;
        QDir().mkpath(f.path("root"));
        for (const QString &n : files)
            QVERIFY(writeFile(f.path(n), datFromSpec("10:00:00/1")));
        f.boxes.answer(QMessageBox::Ok);
        f.addFolders({f.path("root")});
        QCOMPARE(int(f.boxes.seen().size()), 1);
        QCOMPARE(f.boxes.seen()[0].title, QStringLiteral("Files are not found"));
        QCOMPARE(f.boxes.seen()[0].text, QStringLiteral("Folders do not contains files with the .DAT extension."));
        QCOMPARE(f.boxes.seen()[0].icon, QMessageBox::Warning);
        QCOMPARE(f.boxes.seen()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(f.table()->rowCount(), 0);
        // Nothing was handed to the check, so no folder is remembered.
        QCOMPARE(f.wizard.prefs.value("OpenFolder").toString(), QString());
        QCOMPARE(int(f.cursorsAtBoxes.size()), 1);
        QCOMPARE(f.cursorsAtBoxes[0].shape(), Qt::ArrowCursor);
        QVERIFY(!QApplication::overrideCursor());
    }

    // The wizard's range of the recordings from the table.
    void wizardTime_data()
    {
        QTest::addColumn<QStringList>("specs");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("minutes");
        QTest::newRow("under a minute") << QStringList{"a=10:00:30/0"} << "2024-05-10 09:59" << "2024-05-10 10:01"
                                        << 0;
        QTest::newRow("earliest start, latest end")
            << QStringList{"a=12:34:56/20", "b=10:00:30/5", "c=11:00:00/7"} << "2024-05-10 09:55"
            << "2024-05-10 12:35" << 32;
        QTest::newRow("unknown after dated") << QStringList{"a=10:00:30/5", "u=unknown", "b=08:10:00/3"}
                                             << "2024-05-10 08:07" << "2024-05-10 10:01" << 8;
        QTest::newRow("only unknown") << QStringList{"u=unknown", "v=unknown"} << "" << "" << 0;
        QTest::newRow("start over midnight") << QStringList{"a=00:10:00/30"} << "2024-05-09 23:40"
                                             << "2024-05-10 00:11" << 30;
    }
    void wizardTime()
    {
        QFETCH(QStringList, specs);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, minutes);
        Fixture f;
        f.addFiles(f.make(specs));
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm");
        QCOMPARE(f.wizard.filesStart.isValid(), !start.isEmpty());
        QCOMPARE(f.wizard.filesEnd.isValid(), !end.isEmpty());
        if (!start.isEmpty()) {
            QCOMPARE(f.wizard.filesStart, QDateTime::fromString(start, format));
            QCOMPARE(f.wizard.filesEnd, QDateTime::fromString(end, format));
            QCOMPARE(f.wizard.filesStart.timeSpec(), Qt::LocalTime);
        }
        int sum = 0;
        for (int r = 0; r < f.table()->rowCount(); ++r)
            sum += f.table()->item(r, 2)->text().toInt();
        QCOMPARE(f.wizard.totalMinutes, sum);
        if (!specs.join(QString()).contains("unknown"))
            QCOMPARE(f.wizard.totalMinutes, minutes);
        QVERIFY(f.wizard.filesChanged);

        // Emptied: no range, no files; the change is flagged again.
        f.wizard.filesChanged = false;
        f.button("pushButton_clear")->click();
        QVERIFY(!f.wizard.filesStart.isValid());
        QVERIFY(!f.wizard.filesEnd.isValid());
        QVERIFY(f.wizard.files.isEmpty());
        QCOMPARE(f.wizard.totalMinutes, 0);
        QVERIFY(f.wizard.filesChanged);
    }

    // Remove selected, remove all, and Next with them.
    void buttonsAndCompleteness()
    {
        Fixture f;
        f.wizard.show();
        f.wizard.next();
        QCOMPARE(f.wizard.currentId(), int(Wizard::IdFiles));
        auto *page = qobject_cast<PageFiles *>(f.wizard.currentPage());
        QVERIFY(page);
        QAbstractButton *next = f.wizard.button(QWizard::NextButton);
        QVERIFY(!next->isEnabled());
        QStringList paths = f.make({"a=10:00:00/1", "b=11:00:00/2", "c=12:00:00/3", "d=13:00:00/4"});
        page->load_files(paths);
        QVERIFY(next->isEnabled());

        // The wizard's own page, and the scripted one used for the rest.
        QSignalSpy complete(&f.page, &QWizardPage::completeChanged);
        f.addFiles(paths);
        QCOMPARE(complete.count(), 1);
        QVERIFY(f.page.isComplete());
        QVERIFY(f.button("pushButton_clear")->isEnabled());
        QVERIFY(!f.button("pushButton_delsel")->isEnabled());

        QTableWidget *t = f.table();
        t->selectRow(0);
        t->selectRow(2); // multi-selection: a second row joins the first
        QVERIFY(f.button("pushButton_delsel")->isEnabled());
        f.button("pushButton_delsel")->click();
        QCOMPARE(f.names(), (QStringList{"b", "d"}));
        QCOMPARE(f.wizard.files, (QStringList{paths[1], paths[3]}));
        QCOMPARE(f.wizard.totalMinutes, 6);
        QVERIFY(!f.button("pushButton_delsel")->isEnabled());
        QCOMPARE(complete.count(), 2);

        // One selected cell takes its whole row.
        t->selectionModel()->select(t->model()->index(1, 2), QItemSelectionModel::Select);
        QVERIFY(f.button("pushButton_delsel")->isEnabled());
        t->clearSelection();
        QVERIFY(!f.button("pushButton_delsel")->isEnabled());
        t->selectionModel()->select(t->model()->index(1, 2), QItemSelectionModel::Select);
        f.button("pushButton_delsel")->click();
        QCOMPARE(f.names(), QStringList{"b"});

        // Removing the last row by selection: not complete, but "Remove all"
        // stays enabled.
        t->selectAll();
        f.button("pushButton_delsel")->click();
        QCOMPARE(t->rowCount(), 0);
        QVERIFY(!f.page.isComplete());
        QVERIFY(f.button("pushButton_clear")->isEnabled());
        QVERIFY(!f.button("pushButton_delsel")->isEnabled());
        QVERIFY(f.wizard.files.isEmpty());

        f.addFiles(paths.mid(0, 2));
        t->selectRow(1);
        f.button("pushButton_clear")->click();
        QCOMPARE(t->rowCount(), 0);
        QVERIFY(!f.page.isComplete());
        QVERIFY(!f.button("pushButton_clear")->isEnabled());
        QVERIFY(!f.button("pushButton_delsel")->isEnabled());

        // On the wizard's page: removing all disables Next.
        page->findChild<QPushButton *>("pushButton_clear")->click();
        QVERIFY(!next->isEnabled());
    }

    // Shown wide enough the first time, the columns fit and the path takes
    // the rest; a double click fits them to their contents.
    void columnWidths()
    {
        Fixture f;
        QTableWidget *t = showListing(f, {"a-rather-long-file-name-for-the-first-column.DAT=10:00:00/1234"});
        QVERIFY(QTest::qWaitForWindowExposed(&f.wizard));
        // Fitted once the wizard has laid the page out: the three columns
        // fill the table but for the room of a vertical scroll bar.
        QTRY_COMPARE(t->columnWidth(0), pathRest(t));
        QVERIFY(t->width() - 1 >= 400);
        QVERIFY(t->horizontalScrollBar()->maximum() == 0);
        QVERIFY(t->columnWidth(1) != 110); // fitted to "yyyy-MM-dd HH:mm:ss"
        // Only the first time. Showing the page again queues no fit, so
        // there is nothing of its own to wait for: another page, shown for
        // the first time just after, fits its columns the same way, and once
        // it has, a fit of this page's would have run too.
        t->setColumnWidth(0, 50);
        f.wizard.back();
        f.wizard.next();
        Fixture other;
        QTableWidget *otherTable = showListing(other, {"b.DAT=10:00:00/1234"});
        // Its time column leaves the width the form gives every column.
        QTRY_VERIFY(otherTable->columnWidth(1) != otherTable->horizontalHeader()->defaultSectionSize() &&
                    otherTable->columnWidth(0) == pathRest(otherTable));
        QCOMPARE(t->columnWidth(0), 50);
        emit t->doubleClicked(t->model()->index(0, 1));
        QVERIFY(t->columnWidth(0) > 50);
    }

    // Rows added or removed after the first show: the time and duration
    // columns show their texts whole and the path takes the rest.
    void columnsFollowTheRows()
    {
        Fixture f;
        f.wizard.show();
        f.wizard.next();
        QVERIFY(QTest::qWaitForWindowExposed(&f.wizard));
        auto *page = qobject_cast<PageFiles *>(f.wizard.currentPage());
        QVERIFY(page);
        QTableWidget *t = page->findChild<QTableWidget *>();
        const QAbstractItemView *view = t;
        const auto pathTakesTheRest = [t] { return t->columnWidth(0) == pathRest(t); };
        // The width that shows the column's texts and its header whole.
        const auto contents = [t, view](int column) {
            return qMax(view->sizeHintForColumn(column), t->horizontalHeader()->sectionSizeHint(column));
        };
        // The empty table's columns fit their headers once the page is laid out.
        QTRY_VERIFY(pathTakesTheRest());
        const int emptyTimeWidth = t->columnWidth(1);

        QStringList paths = f.make({"sail.DAT=10:00:00/12345", "nodate.DAT=unknown"});
        page->load_files(paths);
        QCOMPARE(t->rowCount(), 2);
        // A time text is wider than its header: the column had to grow.
        QVERIFY(view->sizeHintForColumn(1) > emptyTimeWidth);
        QVERIFY(t->columnWidth(1) >= contents(1));
        QVERIFY(t->columnWidth(2) >= contents(2));
        QVERIFY(pathTakesTheRest());
        QCOMPARE(t->horizontalScrollBar()->maximum(), 0);
        const int datedTimeWidth = t->columnWidth(1);

        // Without a dated row the time column narrows again.
        t->selectRow(0);
        page->findChild<QPushButton *>("pushButton_delsel")->click();
        QCOMPARE(t->item(0, 1)->text(), QStringLiteral("Unknown"));
        QCOMPARE(t->columnWidth(1), contents(1));
        QVERIFY(t->columnWidth(1) < datedTimeWidth);
        QVERIFY(pathTakesTheRest());

        page->findChild<QPushButton *>("pushButton_clear")->click();
        QCOMPARE(t->columnWidth(1), t->horizontalHeader()->sectionSizeHint(1));
        QVERIFY(pathTakesTheRest());
    }

    // A path in less room than it needs keeps where it starts and, where the
    // room allows, its whole file name; it never takes more than the room.
    void elidedPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("roomOf");  // a text as wide as the room
        QTest::addColumn<bool>("nameWhole");
        const QString deep = QStringLiteral("/home/skipper/Sailing/Season_2021/July/Solent week/LOG00417.DAT");
        QTest::newRow("fits") << QStringLiteral("/home/a/LOG00417.DAT") << QStringLiteral("/home/a/LOG00417.DAT")
                              << true;
        QTest::newRow("deep folder") << deep << QStringLiteral("/home/skipper/Sail/LOG00417.DAT") << true;
        QTest::newRow("room for the name only") << deep << QString(2, QChar(0x2026)) + QStringLiteral("/LOG00417.DAT")
                                                << true;
        QTest::newRow("name wider than the room")
            << QStringLiteral("/home/Solent race, second day, the long way round.DAT")
            << QStringLiteral("Solent race, second") << false;
        QTest::newRow("no folder") << QStringLiteral("Solent race, second day, the long way round.DAT")
                                   << QStringLiteral("Solent race") << false;
    }
    void elidedPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, roomOf);
        QFETCH(bool, nameWhole);
        const QFontMetrics metrics(QApplication::font());
        const int room = metrics.horizontalAdvance(roomOf);
        const QString shown = elidedPath(path, metrics, room);
        QVERIFY2(metrics.horizontalAdvance(shown) <= room, qPrintable(shown));
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        QCOMPARE(shown.endsWith(name), nameWhole);
        if (metrics.horizontalAdvance(path) <= room) {
            QCOMPARE(shown, path);
            return;
        }
        // Cut once, in the middle: both ends are the path's own.
        const int ellipsis = shown.indexOf(QChar(0x2026));
        QVERIFY2(ellipsis >= 0 && shown.indexOf(QChar(0x2026), ellipsis + 1) < 0, qPrintable(shown));
        QVERIFY2(path.startsWith(shown.left(ellipsis)), qPrintable(shown));
        QVERIFY2(path.endsWith(shown.mid(ellipsis + 1)), qPrintable(shown));
    }

    // Two recordings of one deep folder in the smallest window: each row
    // shows where its path starts and its whole file name, so the two
    // differ; the folder in between is cut.
    void deepFolderInTheSmallestWindow()
    {
        Fixture f;
        const QString deep = QStringLiteral("Sailing/Season_2021/July/Solent week with the whole crew aboard/");
        QStringList paths = f.make({deep + "LOG00417.DAT=10:00:00/60", deep + "LOG00418.DAT=11:00:00/60"});
        f.wizard.resize(f.wizard.minimumSize());
        f.wizard.show();
        f.wizard.next();
        QVERIFY(QTest::qWaitForWindowExposed(&f.wizard));
        auto *page = qobject_cast<PageFiles *>(f.wizard.currentPage());
        QVERIFY(page);
        page->load_files(paths);
        QTableWidget *t = page->findChild<QTableWidget *>();
        QTRY_COMPARE(t->columnWidth(0), pathRest(t));
        QVERIFY(t->fontMetrics().horizontalAdvance(paths[0]) > t->columnWidth(0));

        const QStringList lines = PaintedText(t->viewport()).lines();
        QCOMPARE(lines.size(), 2);
        const QString start = paths[0].left(paths[0].indexOf(QLatin1Char('/'), 1));
        for (int row = 0; row < 2; ++row) {
            const QString name = QStringLiteral("/LOG0041%1.DAT").arg(7 + row);
            // The name whole, right before the time of the next column.
            const QString &line = lines[row];
            QVERIFY2(line.startsWith(start), qPrintable(line));
            QVERIFY2(line.contains(name + t->item(row, 1)->text()), qPrintable(line));
            const int cut = line.indexOf(QChar(0x2026));
            QVERIFY2(cut > 0 && cut < line.indexOf(name), qPrintable(line));
        }
    }

    // The real recordings, with their times and durations.
    void realRecordings()
    {
        PLIX_REQUIRE_SHARED(sust, "data/susteranna.DAT");
        PLIX_REQUIRE_SHARED(dirona, "data/dirona.DAT");
        PLIX_REQUIRE_SHARED(noend, "data/dirona-noend.DAT");
        Fixture f;
        f.addFiles({sust, noend, dirona});
        QStringList rows;
        for (int r = 0; r < f.table()->rowCount(); ++r)
            rows.append(QFileInfo(f.table()->item(r, 0)->text()).fileName() + '|' + f.table()->item(r, 1)->text() +
                        '|' + f.table()->item(r, 2)->text());
        // The end records of the two complete files (checked byte by byte
        // against their last 14 bytes); the copy without one gets its end
        // from the recovery scan, two seconds after the last stored minute.
        QCOMPARE(rows, (QStringList{"dirona.DAT|2016-02-28 19:58:06|1", "dirona-noend.DAT|2016-02-28 19:58:08|1",
                                    "susteranna.DAT|2016-04-09 16:41:40|< 1 min"}));
        QVERIFY(f.boxes.seen().empty());
        QCOMPARE(f.wizard.totalMinutes, 2);
        QCOMPARE(f.wizard.filesStart, QDateTime::fromString("2016-02-28 19:57", "yyyy-MM-dd HH:mm"));
        QCOMPARE(f.wizard.filesEnd, QDateTime::fromString("2016-04-09 16:42", "yyyy-MM-dd HH:mm"));
    }
};

QTEST_MAIN(TstPageFiles)
#include "tst_pagefiles.moc"
