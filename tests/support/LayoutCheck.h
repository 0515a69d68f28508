#pragma once
// Looks for what a user would see as a broken layout: a control cut off by its parent, a text
// wider than the control that shows it, two controls drawn over each other, a frame title that
// stands outside its frame or over something else, a drop-down entry cut off in the closed box or
// in its pop-up list.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QWidget>

namespace testsupport {

inline QString describe(const QWidget* widget)
{
    QString name = widget->objectName();
    if (name.isEmpty()) {
        if (auto* label = qobject_cast<const QLabel*>(widget))
            name = '"' + label->text() + '"';
        else if (auto* button = qobject_cast<const QAbstractButton*>(widget))
            name = '"' + button->text() + '"';
    }
    return QString("%1 %2").arg(widget->metaObject()->className(), name);
}

// The controls a user reads or works: labels with text or a picture, buttons, fields, drop-downs.
inline bool isControl(const QWidget* widget)
{
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return !label->text().isEmpty() || !label->pixmap().isNull();
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget)
           || qobject_cast<const QComboBox*>(widget);
}

// Where a frame's title is drawn, in the frame's coordinates, as its style places it.
inline QRect groupTitleRect(const QGroupBox* group)
{
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = Qt::Alignment(group->alignment());
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.features = group->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
    return group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
}

// A titled frame whose title is cut off by the frame's own edges, is narrower than its text or lies
// over one of the frame's controls. Checked through the style, which is what draws the title: the
// controls that layouts place know nothing of it.
inline QStringList groupTitleProblems(const QGroupBox* group, const QList<const QWidget*>& controls)
{
    QStringList problems;
    if (group->title().isEmpty())
        return problems;
    const QString name = QString("the title \"%1\" of %2").arg(group->title(), describe(group));
    const QRect title = groupTitleRect(group);
    if (!group->rect().contains(title))
        problems << name + " is cut off by its frame";
    const int needed = group->fontMetrics().horizontalAdvance(group->title());
    if (title.width() < needed)
        problems << QString("%1 is %2 px wide but needs %3").arg(name).arg(title.width()).arg(needed);
    for (const QWidget* control : controls) {
        if (!group->isAncestorOf(control))
            continue;
        const QRect area(control->mapTo(group, QPoint(0, 0)), control->size());
        if (area.intersects(title))
            problems << name + " lies over " + describe(control);
    }
    return problems;
}

// A drop-down entry that would not fit: in the closed box (unless the box is made to elide, see
// MyQComboBox) or in the pop-up list, which is opened for the check as the user opens it.
inline QStringList dropDownProblems(const QComboBox* combo)
{
    QStringList problems;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const bool elides = combo->property("elidesText").toBool();
    // The style draws the closed box's text into its edit field; a plain style keeps one pixel
    // clear on each side, a style sheet's padding is already outside the field.
    option.rect = combo->rect();
    const bool styleSheet = combo->style()->inherits("QStyleSheetStyle");
    const int room =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width()
        - (styleSheet ? 0 : 2);
    for (int i = 0; i < combo->count(); ++i) {
        const QString text = combo->itemText(i);
        const int needed = combo->fontMetrics().horizontalAdvance(text);
        if (!elides && needed > room)
            problems << QString("%1 has %2 px for its entry \"%3\", which needs %4")
                            .arg(describe(combo))
                            .arg(room)
                            .arg(text)
                            .arg(needed);
    }
    if (!combo->isVisible() || combo->count() == 0)
        return problems;
    auto* opened = const_cast<QComboBox*>(combo);
    opened->showPopup();
    QAbstractItemView* list = combo->view();
    const int shown = list->viewport()->width();
    for (int i = 0; i < combo->count(); ++i) {
        const int needed = list->sizeHintForIndex(combo->model()->index(i, combo->modelColumn())).width();
        if (needed > shown)
            problems << QString("the pop-up list of %1 is %2 px wide but its entry \"%3\" needs %4")
                            .arg(describe(combo))
                            .arg(shown)
                            .arg(combo->itemText(i))
                            .arg(needed);
    }
    opened->hidePopup();
    return problems;
}

// The pixels a line edit has for its text: inside its frame, padding and text margins, less the
// margin it keeps on each side of the text.
inline int lineEditTextRoom(const QLineEdit* line)
{
    QStyleOptionFrame option;
    option.initFrom(line);
    option.rect = line->rect();
    option.lineWidth = line->hasFrame() ? line->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, line) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    const QRect contents =
        line->style()->subElementRect(QStyle::SE_LineEditContents, &option, line) - line->textMargins();
    const int sideMargin = 2;  // QLineEdit's own, on each side
    return contents.width() - 2 * sideMargin;
}

// Texts that a graph shortened for want of room: a chart elides its axis labels and titles with
// an ellipsis when its canvas is too small for them.
inline QStringList elidedSceneTexts(const QGraphicsView* view)
{
    QStringList problems;
    if (!view->scene())
        return problems;
    const QChar ellipsis(0x2026);
    for (const QGraphicsItem* item : view->scene()->items()) {
        if (!item->isVisible())
            continue;
        QString text;
        if (auto* rich = dynamic_cast<const QGraphicsTextItem*>(item))
            text = rich->toPlainText();
        else if (auto* plain = dynamic_cast<const QGraphicsSimpleTextItem*>(item))
            text = plain->text();
        if (text.contains(ellipsis) || text.endsWith("..."))
            problems << QString("%1 shortens a text to \"%2\"").arg(describe(view), text);
    }
    return problems;
}

// The problems found under `root`, one line each; empty when the layout is sound.
inline QStringList layoutProblems(const QWidget* root)
{
    QStringList problems;
    QList<const QWidget*> controls;
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root) || !isControl(widget))
            continue;
        // Controls inside a combo box's own parts (its line edit) belong to it, and so do a line
        // edit's action buttons, which it places and sizes itself.
        if (qobject_cast<const QComboBox*>(widget->parentWidget())
            || qobject_cast<const QLineEdit*>(widget->parentWidget()))
            continue;
        controls.append(widget);
        const QRect inParent = widget->geometry();
        if (widget->parentWidget() && !widget->parentWidget()->rect().contains(inParent))
            problems << describe(widget) + " is cut off by its parent";
        const QSize needed = widget->minimumSizeHint();
        const bool wraps = qobject_cast<const QLabel*>(widget) && static_cast<const QLabel*>(widget)->wordWrap();
        if (!wraps && needed.isValid() && widget->width() < needed.width())
            problems << QString("%1 is %2 px wide but needs %3")
                            .arg(describe(widget))
                            .arg(widget->width())
                            .arg(needed.width());
        if (auto* combo = qobject_cast<const QComboBox*>(widget))
            problems << dropDownProblems(combo);
    }
    for (const QGroupBox* group : root->findChildren<QGroupBox*>())
        if (group->isVisibleTo(root))
            problems << groupTitleProblems(group, controls);
    for (const QGraphicsView* view : root->findChildren<QGraphicsView*>())
        if (view->isVisibleTo(root))
            problems << elidedSceneTexts(view);
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QRect a(controls[i]->mapTo(root, QPoint(0, 0)), controls[i]->size());
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            if (controls[i]->isAncestorOf(controls[j]) || controls[j]->isAncestorOf(controls[i]))
                continue;
            const QRect b(controls[j]->mapTo(root, QPoint(0, 0)), controls[j]->size());
            if (a.intersects(b))
                problems << describe(controls[i]) + " overlaps " + describe(controls[j]);
        }
    }
    return problems;
}

}  // namespace testsupport
