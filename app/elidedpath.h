#pragma once
// A path in less room than it needs, as the file table shows it: the folders
// elided in the middle, so that both where the path starts and its whole file
// name stay in view and two recordings of one deep folder tell apart.

#include <QString>
#include <QStyledItemDelegate>

class QFontMetrics;

// The path as it fits into `width` pixels of `metrics`: whole when it fits;
// else its folders elided in the middle before the whole file name; a file
// name that does not fit even alone gets the whole path elided in the middle.
QString elidedPath(const QString &path, const QFontMetrics &metrics, int width);

// Paints a column of paths with elidedPath in the cell's text room.
class ElidedPathDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
