#include "MyQComboBox.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QWheelEvent>

MyQComboBox::MyQComboBox(QWidget* parent) : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(this, &QComboBox::currentTextChanged, this, &MyQComboBox::showWholeTextAsToolTip);
}

void MyQComboBox::setElidesText(bool elides, int minimumCharacters)
{
    elidesText_ = elides;
    if (elides) {
        setMinimumContentsLength(minimumCharacters);
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    } else {
        setSizeAdjustPolicy(QComboBox::AdjustToContents);
    }
    showWholeTextAsToolTip();
    update();
}

void MyQComboBox::showWholeTextAsToolTip() { setToolTip(elidesText_ ? currentText() : QString()); }

void MyQComboBox::showPopup()
{
    // Some styles make the list only as wide as the box; an entry must never be cut off there.
    QAbstractItemView* list = view();
    list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth());
    QComboBox::showPopup();
}

void MyQComboBox::wheelEvent(QWheelEvent* event)
{
    // Accepted so that the scroll area around the page does not scroll either.
    event->accept();
}

void MyQComboBox::paintEvent(QPaintEvent* event)
{
    if (!elidesText_) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const int iconRoom = option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4;
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width() - iconRoom);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
