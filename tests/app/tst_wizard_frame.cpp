#include "wizard.h"

#include <QtTest>

class TstWizardFrame : public QObject
{
    Q_OBJECT
private slots:
    void pagesAtTheirIds()
    {
        Wizard w(QStringLiteral("/nowhere"));
        QCOMPARE(w.pageIds(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
        QCOMPARE(w.minimumSize(), QSize(630, 450));
    }
};

QTEST_MAIN(TstWizardFrame)
#include "tst_wizard_frame.moc"
