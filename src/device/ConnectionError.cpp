#include "ConnectionError.h"

#include "CustomPrint.h"
#include "Language.h"
#include "PlaceholderText.h"

void ConnectionError::printCommandLost() const
{
    custom_print(PlaceholderText::fill(Language::instance().translate(QStringLiteral("ErrCommandLost")),
                                       {QString::fromStdString(what())}));
}
