/*
 * Sizes a button for the largest of its possible captions, so switching caption or language does
 * not move its neighbours. The constructor collects the translations of each keyword, placeholders
 * filled, and sizeHint takes the maximum over them and the current text.
 */
#include "SteadyButton.h"

#include "Language.h"
#include "PlaceholderText.h"

#include <QStyle>
#include <QStyleOptionButton>

SteadyButton::SteadyButton(const QStringList& keywords, QWidget* parent, const QStringList& values)
    : QPushButton(parent)
{
    const Language& language = Language::instance();
    for (const QString& keyword : keywords)
        for (const QString& text : language.translations(keyword))
            texts_.append(PlaceholderText::fill(text, values));
    if (!keywords.isEmpty())
        setText(language.translate(keywords.first()));
}

QSize SteadyButton::sizeFor(const QString& text) const
{
    // As QPushButton measures its own text, with the style and style sheet's padding around it.
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = text;
    const QSize content = fontMetrics().size(Qt::TextShowMnemonic, text.isEmpty() ? QStringLiteral("XXXX") : text);
    option.rect.setSize(content);
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
}

QSize SteadyButton::sizeHint() const
{
    // Applies a pending style sheet first; otherwise the wrong font could be measured.
    ensurePolished();
    QSize size = QPushButton::sizeHint();
    // Width and height grow separately: 80x24 and 60x30 give 80x30.
    for (const QString& text : texts_)
        size = size.expandedTo(sizeFor(text));
    return size;
}

// Equal to the hint, so a layout does not squeeze the button below its longest caption.
QSize SteadyButton::minimumSizeHint() const { return sizeHint(); }
