#pragma once
// What the mouse reaches on a page, found as a user finds it: each control is scrolled into view
// and the widget under the centre of its visible part is the one that takes a click there.
#include "LayoutCheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QWidget>

namespace testsupport {

// The point in the middle of what can be seen of `widget` once `scroll` shows it (of its mark and
// text for a check box or radio button), in global coordinates; null when it cannot be brought
// into view.
inline QPoint visibleCentre(QScrollArea* scroll, QWidget* widget)
{
    if (scroll && scroll->isAncestorOf(widget))
        scroll->ensureWidgetVisible(widget);
    QRect visible = widget->visibleRegion().boundingRect();
    // A check box or radio button reacts only on its mark and text, not on the rest of its width.
    QStyleOption option;
    option.initFrom(widget);
    if (qobject_cast<const QCheckBox*>(widget))
        visible &= widget->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, widget);
    else if (qobject_cast<const QRadioButton*>(widget))
        visible &= widget->style()->subElementRect(QStyle::SE_RadioButtonClickRect, &option, widget);
    if (visible.isEmpty())
        return {};
    return widget->mapToGlobal(visible.center());
}

// True when a click at the global point reaches `widget` (or one of its parts).
inline bool takesTheClick(QWidget* widget, QPoint global)
{
    QWidget* found = QApplication::widgetAt(global);
    return found && (found == widget || widget->isAncestorOf(found));
}

// A left click where the user sees `widget`, delivered to whatever lies there.
inline bool clickWhereSeen(QScrollArea* scroll, QWidget* widget)
{
    const QPoint global = visibleCentre(scroll, widget);
    QWidget* target = global.isNull() ? nullptr : QApplication::widgetAt(global);
    if (!target)
        return false;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFromGlobal(global));
    return true;
}

// The controls a user works with the mouse: buttons, check boxes, radio buttons, edit lines and
// drop-downs (not the parts a drop-down or an edit line is built of).
inline bool isMouseControl(const QWidget* widget)
{
    if (qobject_cast<const QComboBox*>(widget->parentWidget())
        || qobject_cast<const QLineEdit*>(widget->parentWidget()))
        return false;
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget)
           || qobject_cast<const QComboBox*>(widget);
}

// Every enabled, shown control of `page` that a click at its visible centre would miss, one line
// each, with what takes the click instead.
inline QStringList unreachableControls(QScrollArea* scroll, QWidget* page)
{
    QStringList problems;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        if (!isMouseControl(widget) || !widget->isVisibleTo(page) || !widget->isEnabled())
            continue;
        const QPoint global = visibleCentre(scroll, widget);
        if (global.isNull()) {
            problems << describe(widget) + " cannot be scrolled into view";
            continue;
        }
        if (!takesTheClick(widget, global)) {
            const QWidget* found = QApplication::widgetAt(global);
            problems << describe(widget) + " is covered by " + (found ? describe(found) : QString("nothing"));
        }
    }
    return problems;
}

}  // namespace testsupport
