#pragma once
// Switches the process's C locale (what printf and strtod follow) for a
// scope, generating the locale with localedef when the system lacks it.

#include "tools.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <memory>

class ScopedCLocale
{
public:
    // name like "de_DE.UTF-8": language_territory.charset.
    explicit ScopedCLocale(const char *name);
    ~ScopedCLocale();
    ScopedCLocale(const ScopedCLocale &) = delete;
    ScopedCLocale &operator=(const ScopedCLocale &) = delete;

    bool active() const { return ok; }

private:
    QByteArray previousLocale;
    QByteArray previousLocPath;
    bool hadLocPath = false;
    std::unique_ptr<QTemporaryDir> generated;
    bool ok = false;
};

// The C locale `name` for the rest of the scope, as `var`; a test that needs
// it skips when it cannot be had here, or fails where checkers are required.
#define PLIX_REQUIRE_C_LOCALE(var, name)                                                                         \
    ScopedCLocale var(name);                                                                                     \
    if (!var.active())                                                                                             \
        PLIX_CHECKER_MISSING(QStringLiteral("C locale not available: " name))
