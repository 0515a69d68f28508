#include "MyQComboBox.h"

#include <QWheelEvent>

MyQComboBox::MyQComboBox(QWidget* parent) : QComboBox(parent) { }

void MyQComboBox::wheelEvent(QWheelEvent* event)
{
    // Accepted so that the scroll area around the page does not scroll either.
    event->accept();
}
