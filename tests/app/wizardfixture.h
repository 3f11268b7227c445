#pragma once
// A wizard for page tests: settings written before it is built (as a
// previous run would have left them), pages and their widgets by name.

#include "wizard.h"

#include <QCoreApplication>
#include <QSettings>
#include <QVariantMap>

#include <memory>

inline void useTestSettingsScope()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Norvane Ltd."));
    QCoreApplication::setApplicationName(QStringLiteral("PlixConv"));
}

// Replaces every stored setting by `stored`.
inline void storeSettings(const QVariantMap &stored)
{
    QSettings prefs;
    prefs.clear();
    for (auto it = stored.begin(); it != stored.end(); ++it)
        prefs.setValue(it.key(), it.value());
    prefs.sync();
}

inline std::unique_ptr<Wizard> makeWizard(const QVariantMap &stored = {},
                                          const QString &appDir = QStringLiteral("/nowhere"))
{
    storeSettings(stored);
    return std::make_unique<Wizard>(appDir);
}

// A wizard built after a run that left `stored` under `key`, or nothing
// when `stored` is invalid.
inline std::unique_ptr<Wizard> makeWizardStoring(const QString &key, const QVariant &stored)
{
    QVariantMap settings;
    if (stored.isValid())
        settings.insert(key, stored);
    return makeWizard(settings);
}

template <typename T>
T *widget(QWidget *page, const char *name)
{
    T *w = page->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}
