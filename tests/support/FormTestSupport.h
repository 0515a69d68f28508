#pragma once
// Driving the kit's fields as a user does: picking a drop-down entry with the mouse, typing into
// an edit line, finding a widget by its visible title.
#include "DropDownLabel.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QLineEdit>
#include <QTest>

namespace testsupport {

// Opens the drop-down's list and clicks entry `row`, as the user does; false when the list did
// not show. The kit reports the press, the combo box its choice.
inline bool pickItem(DropDownLabel* field, int row)
{
    field->dropDown->showPopup();
    QAbstractItemView* view = field->dropDown->view();
    if (!QTest::qWaitForWindowExposed(view->window()))
        return false;
    const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    return true;
}

// Replaces the line's text by typing: select all, then the keys (an empty text just deletes).
inline void typeInto(QLineEdit* line, const QString& text)
{
    line->setFocus();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, text);
}

// The accessible element whose name or description is `title`, searched from `root` down.
inline QAccessibleInterface* findInterface(QAccessibleInterface* root, const QString& title)
{
    if (!root)
        return nullptr;
    if (root->text(QAccessible::Name) == title || root->text(QAccessible::Description) == title)
        return root;
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface* found = findInterface(root->child(i), title))
            return found;
    return nullptr;
}

// The widget whose accessible name or description is `title`.
inline QObject* findByTitle(QAccessibleInterface* root, const QString& title)
{
    QAccessibleInterface* found = findInterface(root, title);
    return found ? found->object() : nullptr;
}

// The widget of the given role named `title`: an edit line takes its name from its title label,
// which carries the same name and comes first.
inline QObject* findByTitle(QAccessibleInterface* root, const QString& title, QAccessible::Role role)
{
    if (!root)
        return nullptr;
    if (root->role() == role && root->text(QAccessible::Name) == title)
        return root->object();
    for (int i = 0; i < root->childCount(); ++i)
        if (QObject* found = findByTitle(root->child(i), title, role))
            return found;
    return nullptr;
}

// The widget named `name` under `root` (a pointer or a smart pointer), found as a test finds what
// the user sees rather than through the form's members; null when there is none.
template <class T, class Root>
T* named(const Root& root, const char* name)
{
    return root->template findChild<T*>(QString::fromLatin1(name));
}

}  // namespace testsupport
