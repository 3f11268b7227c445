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

template <typename T>
T *widget(QWidget *page, const char *name)
{
    T *w = page->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}
