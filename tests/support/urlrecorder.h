#pragma once
// Captures what the program hands to the desktop (files and web links it
// opens) instead of starting another program.

#include <QObject>
#include <QUrl>
#include <QList>

class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    UrlRecorder();
    ~UrlRecorder() override;
    QList<QUrl> urls;

public slots:
    void openUrl(const QUrl &url) { urls.append(url); }
};
