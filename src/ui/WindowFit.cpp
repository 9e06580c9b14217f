/*
 * Sizes parts of the main window from the current font and style instead of the form's fixed
 * pixels. The group-box helpers lift or raise height limits from the widgets' size hints. The two
 * column-width helpers measure sample texts and the header title, then add the header's padding.
 * ElidedLabel keeps the whole text and shows a right-elided copy, recomputed on every text change
 * and resize.
 */
#include "ui/WindowFit.h"

#include "compilation/Compilation.h"
#include "compilation/ItemColumns.h"
#include "compilation/SizeText.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QGroupBox>
#include <QHeaderView>
#include <QLayout>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace windowfit {

void fitTargetRow(QGroupBox *target)
{
    target->setMinimumHeight(0);
    target->setMaximumHeight(QWIDGETSIZE_MAX);
    // A hint of 38 gives 50 and a hint of 64 gives 64; setFixedHeight pins both limits to that
    // value.
    const int needed = std::max(50, target->sizeHint().height());
    target->setFixedHeight(needed);
}

void fitOptionGroup(QGroupBox *group)
{
    // A group that already has a layout is left alone, so a second call changes nothing; a group
    // without a direct child widget is skipped too.
    if (group->layout())
        return;
    // The first direct child widget is the one moved into the new layout.
    QWidget *field = group->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    if (!field)
        return;
    auto *layout = new QVBoxLayout(group);
    // A little room on every side, as the form's pixel positions left.
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(0);
    layout->addWidget(field);
    // The minimum height only ever grows here.
    group->setMinimumHeight(std::max(group->minimumHeight(), group->sizeHint().height()));
}

void fitCheckGroup(QGroupBox *group)
{
    group->setMaximumHeight(QWIDGETSIZE_MAX);
    // The maximum is opened first; the minimum is raised to the minimum hint but never lowered,
    // then the maximum is capped at the larger of that minimum and the size hint.
    group->setMinimumHeight(std::max(group->minimumHeight(), group->minimumSizeHint().height()));
    group->setMaximumHeight(std::max(group->minimumHeight(), group->sizeHint().height()));
}

namespace {

// What a header section needs around its text: the style's margins on both
// sides and room for the sort indicator.
int sectionPadding(const QTreeView *view)
{
    const QStyle *style = view->style();
    // With a header margin of 4 and a mark size of 16 this is 8 + 16 + 8 = 32 pixels.
    return 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view->header())
        + style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, view->header()) + 8;
}

int headerTextWidth(const QTreeView *view, int column)
{
    const QString title = view->model()->headerData(column, Qt::Horizontal).toString();
    // Measured with the header's font, which may differ from the items' font.
    return view->header()->fontMetrics().horizontalAdvance(title);
}

} // namespace

int sizeColumnWidth(const QTreeView *view)
{
    // The longest size texts: four digits, three decimals and a unit.
    const QFontMetrics metrics = view->fontMetrics();
    int widest = 0;
    for (const QString &text : {formatSizeText(1023999), formatSizeText(Q_INT64_C(1023999) << 20),
                                formatSizeText(999999)})
        widest = std::max(widest, metrics.horizontalAdvance(text));
    // The widest sample or the header title, whichever is wider, plus the padding.
    return std::max(widest, headerTextWidth(view, ColumnSize)) + sectionPadding(view);
}

int dateColumnWidth(const QTreeView *view)
{
    // Dates with the widest day, month and hour the locale writes.
    const QFontMetrics metrics = view->fontMetrics();
    int widest = 0;
    // Both months are measured and the wider text kept, since which one the locale writes wider is
    // not fixed.
    for (int month : {9, 12})
        widest = std::max(widest,
                          metrics.horizontalAdvance(itemDateText(
                              QDateTime(QDate(2028, month, 28), QTime(20, 58, 58)))));
    return std::max(widest, headerTextWidth(view, ColumnDate)) + sectionPadding(view);
}

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setFullText(text);
}

void ElidedLabel::setFullText(const QString &text)
{
    m_text = text;
    setToolTip(text);
    elide();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Its minimum is three letters and an ellipsis wide, so layouts may squeeze it that far.
    return {fontMetrics().horizontalAdvance(QStringLiteral("Pel\u2026")), QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const
{
    // The whole text's width, whatever is shown now.
    return {fontMetrics().horizontalAdvance(m_text) + 2 * margin() + 2,
            QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    // At least 1, so a label not yet laid out at width 0 still gets a positive width.
    setText(fontMetrics().elidedText(m_text, Qt::ElideRight, std::max(width(), 1)));
}

} // namespace windowfit
