#include "MyQComboBox.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QWheelEvent>
#include <algorithm>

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

QSize MyQComboBox::roomForEntries(QSize size) const
{
    if (elidesText_)
        return size;
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const int probe = 1000;
    option.rect = QRect(0, 0, probe, size.height());
    const int field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width();
    // A plain style keeps a pixel clear on each side of the text; a style sheet's padding lies
    // outside the field already.
    const int around = probe - field + (style()->inherits("QStyleSheetStyle") ? 0 : 2);
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
    size.setWidth(std::max(size.width(), widest + around));
    return size;
}

QSize MyQComboBox::sizeHint() const { return roomForEntries(QComboBox::sizeHint()); }

QSize MyQComboBox::minimumSizeHint() const { return roomForEntries(QComboBox::minimumSizeHint()); }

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
