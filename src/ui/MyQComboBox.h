#pragma once
#include <QComboBox>

// A combo box that ignores the mouse wheel: pages scroll, and a wheel turn passing over a
// drop-down must never change a setting behind the user's back.
//
// Its closed box is as wide as its longest entry, so no entry is cut off, unless it is told to
// elide: then it may be narrower and shortens the shown entry with an ellipsis, the whole entry
// being its tool tip. Its pop-up list is always as wide as the longest entry.
class MyQComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(bool elidesText READ elidesText WRITE setElidesText)
public:
    explicit MyQComboBox(QWidget* parent = nullptr);

    bool elidesText() const { return elidesText_; }
    // `minimumCharacters`: how much of an entry the narrowed box still shows.
    void setElidesText(bool elides, int minimumCharacters = 20);

    void showPopup() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showWholeTextAsToolTip();
    // Wide enough for the longest entry in the font and style it has now: the size the combo box
    // keeps from filling its list may stem from another font (the Chinese entries' fallback).
    QSize roomForEntries(QSize size) const;

    bool elidesText_ = false;
};
