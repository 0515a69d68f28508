#pragma once
// Mouse input as a user gives it: the widget is brought into view first (its tab chosen on the tab
// bar, its scroll area scrolled), then clicked at a point the user can see.
#include <QPoint>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <QtTest>
#include <optional>

namespace testsupport {

// Clicks the tab bar of `tabs` on the title of tab `index`.
inline void clickTab(QTabWidget* tabs, int index)
{
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// Shows `widget` as a user would reach it: each enclosing tab chosen on its tab bar, each enclosing
// scroll area scrolled to it. True when it is visible then.
inline bool bringIntoView(QWidget* widget)
{
    for (QWidget *child = widget, *parent = widget->parentWidget(); parent;
         child = parent, parent = parent->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(parent);
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->currentWidget() != child)
            clickTab(tabs, tabs->indexOf(child));
    }
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(parent))
            area->ensureWidgetVisible(widget);
    return widget->isVisible();
}

// Brings `widget` into view and clicks it at `at` (its centre unless given).
inline bool clickAsUser(QWidget* widget, std::optional<QPoint> at = {})
{
    if (!bringIntoView(widget))
        return false;
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.value_or(widget->rect().center()));
    return true;
}

}  // namespace testsupport
