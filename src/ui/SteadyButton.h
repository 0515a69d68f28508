#pragma once
#include <QPushButton>
#include <QStringList>

// A push button as large as the largest text it ever shows, in any of the three languages: a
// button that reads "Zeroing CO2 sensor…" for a while, or counts down a boost, keeps its size, so
// nothing around it moves and no text is cut off.
class SteadyButton : public QPushButton {
    Q_OBJECT
public:
    // `keywords`: the language keys of every text the button shows; `values` fill their
    // placeholders with the widest values they take (a countdown's first number).
    explicit SteadyButton(const QStringList& keywords, QWidget* parent = nullptr, const QStringList& values = {});

    // Every text the button may show, in every language.
    const QStringList& texts() const { return texts_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QSize sizeFor(const QString& text) const;

    QStringList texts_;
};
