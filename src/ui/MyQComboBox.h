#pragma once
#include <QComboBox>

// A combo box that ignores the mouse wheel: pages scroll, and a wheel turn passing over a
// drop-down must never change a setting behind the user's back.
class MyQComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit MyQComboBox(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};
