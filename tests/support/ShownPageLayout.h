#pragma once
// A tab page shown in the main window at the default size, checked as the user would see it:
// its whole height laid out, no sideways scrolling, nothing cut off, too narrow or overlapping
// (LayoutCheck.h). A screenshot goes to `screenshotFile` for a person to look at.

#include "LayoutCheck.h"
#include "NimboGUI.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

namespace testsupport {
// Where `widget` lies in the viewport of the scroll area that shows it, as now scrolled.
inline QRect inViewport(QScrollArea* scroll, const QWidget* widget)
{
    return QRect(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
}

// The problems found, one line each; empty when the page looks right.
inline QStringList shownPageProblems(NimboGUI& window, QWidget* page, const QString& screenshotFile)
{
    window.showPage(page);
    if (!page->isVisible())
        return {describe(page) + " is not shown"};
    // Layouts settle through posted events: the page gets its full size once they are handled.
    if (!QTest::qWaitFor([page] { return page->height() >= page->minimumSizeHint().height(); }))
        return {QString("%1 stays %2 px high, it needs %3")
                    .arg(describe(page))
                    .arg(page->height())
                    .arg(page->minimumSizeHint().height())};
    QStringList problems;
    if (!page->grab().save(screenshotFile))
        problems << "cannot save " + screenshotFile;
    QScrollArea* scroll = window.pageScrollArea(window.tabs->currentIndex());
    if (!scroll || scroll->widget() != page)
        return problems << describe(page) + " is not in its tab's scroll area";
    // Wide enough for the window: no sideways scrolling at the default size.
    const int needed = page->minimumSizeHint().width();
    if (needed > scroll->viewport()->width())
        problems << QString("the page needs %1 px, the window shows %2").arg(needed).arg(scroll->viewport()->width());
    // The scroll bars follow the layouts through posted events too.
    QScrollBar* sideways = scroll->horizontalScrollBar();
    if (!QTest::qWaitFor([sideways] { return !sideways->isVisible(); }))
        problems << QString("%1 shows a horizontal scroll bar (%2 px to scroll, page %3 px wide, viewport %4 px)")
                        .arg(describe(page))
                        .arg(scroll->horizontalScrollBar()->maximum())
                        .arg(page->width())
                        .arg(scroll->viewport()->width());
    return problems << layoutProblems(page);
}

}  // namespace testsupport
