#include "textfit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTableView>

namespace {
QString nameOf(const QWidget *w)
{
    QString text;
    if (auto *label = qobject_cast<const QLabel *>(w))
        text = label->text();
    else if (auto *button = qobject_cast<const QAbstractButton *>(w))
        text = button->text();
    else if (auto *combo = qobject_cast<const QComboBox *>(w))
        text = combo->currentText();
    else if (auto *group = qobject_cast<const QGroupBox *>(w))
        text = group->title();
    if (text.size() > 40)
        text = text.left(37) + QLatin1String("...");
    const QString object = w->objectName().isEmpty() ? QLatin1String("(unnamed)") : w->objectName();
    return QStringLiteral("%1 %2 \"%3\"").arg(QLatin1String(w->metaObject()->className()), object, text);
}

QString sizes(const QSize &need, const QSize &have)
{
    return QStringLiteral("needs %1x%2, has %3x%4").arg(need.width()).arg(need.height()).arg(have.width()).arg(have.height());
}

// Widgets that show text of their own; plain containers are left out.
bool showsText(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w))
        return !label->text().isEmpty();
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return !button->text().isEmpty();
    if (auto *group = qobject_cast<const QGroupBox *>(w))
        return !group->title().isEmpty();
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QLineEdit *>(w);
}

// What the widget needs to show its text whole, or an invalid size when it
// has nothing to say.
QString tooSmall(const QWidget *w)
{
    const QSize have = w->size();
    if (auto *label = qobject_cast<const QLabel *>(w)) {
        if (label->wordWrap()) {
            const int height = label->heightForWidth(have.width());
            const int widest = label->minimumSizeHint().width();  // its longest word
            if (height > have.height() || widest > have.width())
                return sizes(QSize(widest, height), have);
            return {};
        }
        const QSize need = label->sizeHint();
        if (need.width() > have.width() || need.height() > have.height())
            return sizes(need, have);
        return {};
    }
    if (qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QComboBox *>(w)) {
        const QSize need = w->minimumSizeHint().expandedTo(QSize(0, 0));
        // A combo box's hint covers its longest entry.
        const QSize full = qobject_cast<const QComboBox *>(w) ? w->sizeHint() : need;
        if (full.width() > have.width() || need.height() > have.height())
            return sizes(QSize(full.width(), need.height()), have);
        return {};
    }
    if (auto *group = qobject_cast<const QGroupBox *>(w)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxLabel;
        option.textAlignment = group->alignment();
        option.lineWidth = 1;
        option.features = group->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
        const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        const int need = group->fontMetrics().horizontalAdvance(group->title());
        if (title.width() < need || title.right() > group->width())
            return sizes(QSize(need, title.height()), title.size());
        return {};
    }
    return {};
}

// A table's columns that do not show their visible cells or their header
// whole, or that reach outside the table's viewport.
void tableProblems(const QTableView *table, QStringList &found)
{
    const QAbstractItemModel *model = table->model();
    if (!model)
        return;
    const QAbstractItemView *view = table;
    const QHeaderView *header = table->horizontalHeader();
    const QString object = table->objectName().isEmpty() ? QLatin1String("(unnamed)") : table->objectName();
    for (int column = 0; column < model->columnCount(); ++column) {
        if (table->isColumnHidden(column))
            continue;
        const QString name = QStringLiteral("%1 %2 column %3 \"%4\"")
                                 .arg(QLatin1String(table->metaObject()->className()), object)
                                 .arg(column)
                                 .arg(model->headerData(column, Qt::Horizontal).toString());
        const int have = table->columnWidth(column);
        if (!header->isHidden() && header->sectionSizeHint(column) > have)
            found << name + QStringLiteral(": header needs %1, has %2").arg(header->sectionSizeHint(column)).arg(have);
        // The view's own measure of the cells it shows, as in fitting a
        // column to its contents. A column painted by a delegate of its own
        // shows its texts as that delegate fits them (the file table's paths
        // elided in the middle): the page's own test checks what it shows.
        if (model->rowCount() > 0 && !table->itemDelegateForColumn(column) && view->sizeHintForColumn(column) > have)
            found << name + QStringLiteral(": cells need %1, has %2").arg(view->sizeHintForColumn(column)).arg(have);
        const int left = header->sectionViewportPosition(column);
        if (left < 0 || left + have > table->viewport()->width())
            found << name + QLatin1String(": reaches outside the table");
    }
}

QRect inWindow(const QWidget *w, const QWidget *window)
{
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}
} // namespace

QStringList clippedTexts(const QWidget *window)
{
    QStringList found;
    QList<const QWidget *> shown;
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        // A box or dialog of the window's own is a window to check apart.
        if (w->window() != window || !w->isVisibleTo(window) || !showsText(w))
            continue;
        shown << w;
        const QString small = tooSmall(w);
        if (!small.isEmpty())
            found << nameOf(w) + QLatin1String(": ") + small;
        // Every parent up to the window must hold the whole widget.
        for (const QWidget *child = w; child != window && child->parentWidget(); child = child->parentWidget()) {
            const QWidget *parent = child->parentWidget();
            if (!parent->rect().contains(child->geometry())) {
                found << nameOf(w) + QLatin1String(": reaches outside ") + nameOf(parent);
                break;
            }
        }
    }
    for (const QTableView *table : window->findChildren<QTableView *>())
        if (table->window() == window && table->isVisibleTo(window))
            tableProblems(table, found);
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j) {
            const QWidget *a = shown[i];
            const QWidget *b = shown[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            if (inWindow(a, window).intersects(inWindow(b, window)))
                found << nameOf(a) + QLatin1String(" overlaps ") + nameOf(b);
        }
    return found;
}
