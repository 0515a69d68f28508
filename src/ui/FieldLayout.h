#pragma once
#include <QString>

class InfoLabel;
class QBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

// The common look of the kit's titled fields, so drop-downs and edit lines line up on every page.
class FieldLayout {
public:
    static const QString framedStyle;

    // The kit's font family at the widget's current size.
    static void applyFont(QWidget* widget);

    // Keeps `line` wide enough for `longest`, the longest value it takes, in its current font.
    static void reserveText(QLineEdit* line, const QString& longest);

    // Framed form: an untitled group box as the only item of the owner's horizontal layout, with
    // a grid inside (row 0 the title, row 1 the field). Returns that grid.
    static QGridLayout* framedGrid(QWidget* owner);

    // The title alone, or the title and the information icon on one row, icon at the right.
    static void addTitle(QGridLayout* grid, QLabel* label, InfoLabel* info);
    static void addTitle(QBoxLayout* box, QLabel* label, InfoLabel* info);
};
