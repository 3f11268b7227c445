#include "urlrecorder.h"

#include <QDesktopServices>

// Every scheme a program of ours may open.
static const char *const Schemes[] = {"file", "http", "https", "mailto"};

UrlRecorder::UrlRecorder()
{
    for (const char *s : Schemes)
        QDesktopServices::setUrlHandler(QLatin1String(s), this, "openUrl");
}

UrlRecorder::~UrlRecorder()
{
    for (const char *s : Schemes)
        QDesktopServices::unsetUrlHandler(QLatin1String(s));
}
