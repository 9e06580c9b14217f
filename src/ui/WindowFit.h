#pragma once

// Sizes that follow the font rather than fixed pixels, so that every text
// of the main window fits at any font, style and scale: the form's pixel
// sizes were made for one small font and cut rows, fields and dates
// elsewhere.

#include <QFontMetrics>
#include <QLabel>

class QGroupBox;
class QTreeView;
class QWidget;

namespace windowfit {

// The "Target" row: tall enough for its lists and its title (never lower
// than the form's 50 pixels).
void fitTargetRow(QGroupBox *target);

// An option group holding one field placed by pixel position: the field
// goes into a layout, so that it fills the group's width inside its frame
// and the group is as tall as the field and its title need.
void fitOptionGroup(QGroupBox *group);

// A group of check boxes: as tall as its boxes and title need (the form's
// limits were made for a small font).
void fitCheckGroup(QGroupBox *group);

// Widths of the compilation's "Size" and "Date Modified" columns that show
// their longest texts (and headers) whole.
int sizeColumnWidth(const QTreeView *view);
int dateColumnWidth(const QTreeView *view);

// A one-line label that gives up its width first: when the room is short
// its text ends in "…" (the whole text in its tooltip) instead of pushing
// the window wider.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(const QString &text, QWidget *parent);
    void setFullText(const QString &text);
    QString fullText() const { return m_text; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();
    QString m_text;
};

} // namespace windowfit
