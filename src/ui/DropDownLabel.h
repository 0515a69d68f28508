#pragma once
#include <QStringList>
#include <QWidget>

#include "MyQComboBox.h"

class FormController;
class InfoLabel;
class QLabel;
class QModelIndex;

// A titled drop-down. Item presses are reported to the controller (the configuration form or a
// panel inside it) even when the pressed item is already selected, so re-choosing the current
// value still enables Apply.
class DropDownLabel : public QWidget {
    Q_OBJECT
public:
    // `parent` is the controller, may be null; the widget's Qt parent comes from the layout it is
    // put in. `width` is accepted for the callers' sake and has no effect on the layout.
    explicit DropDownLabel(const QString& name, const QStringList& items = {}, FormController* parent = nullptr,
                           bool config = false, bool info_popup = false, const QString& info_text = "Body",
                           int width = 200);

    QLabel* label = nullptr;
    MyQComboBox* dropDown = nullptr;
    InfoLabel* info_label = nullptr;  // null without the information icon

private slots:
    void itemPressed(const QModelIndex& index);

private:
    void geometry();
    void control();
    void appearance();

    QString name;
    QStringList items;
    FormController* controller;
    bool config;
    bool info_popup;
    QString info_text;
};
