#pragma once
#include <QString>
#include <QWidget>

class QLabel;

// The small information icon beside a field title; any press opens the field's help text.
class InfoLabel : public QWidget {
    Q_OBJECT
public:
    // info_title is accepted for the callers' sake; the box has no title (it is frameless).
    explicit InfoLabel(const QString& info_text, const QString& info_title = {}, QWidget* parent = nullptr);

    QString infoText() const { return info_text; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString info_text;
    QLabel* icon = nullptr;
};
