#pragma once
// Looks for what a user would see as a broken layout: a control cut off by its parent, a text
// wider than the control that shows it, two controls drawn over each other.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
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
    }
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
