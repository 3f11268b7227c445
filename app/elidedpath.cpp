#include "elidedpath.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>

QString elidedPath(const QString &path, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0) {
        const QString name = path.mid(slash);  // with its "/"
        // Empty when not even the ellipsis fits before the name.
        const QString folders =
            metrics.elidedText(path.left(slash), Qt::ElideMiddle, width - metrics.horizontalAdvance(name));
        if (!folders.isEmpty())
            return folders + name;
    }
    return metrics.elidedText(path, Qt::ElideMiddle, width);
}

void ElidedPathDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget *widget = item.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // The room the style draws the text in: its text rectangle less the
    // margin it keeps on either side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).width() - 2 * margin;
    item.text = elidedPath(item.text, item.fontMetrics, room);
    // Should the style measure a pixel more, it too keeps the name's end.
    item.textElideMode = Qt::ElideMiddle;
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
}
