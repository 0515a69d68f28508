/*
 * Builds the style sheet for titled frames; the overload without a margin supplies 7 pixels.
 */
#include "GroupStyles.h"

QString GroupStyles::titled(const QString& extra) { return titled(7, extra); }

// The extra rules are appended after arg() has run, so a percent sign in them stays untouched.
QString GroupStyles::titled(int bottomMargin, const QString& extra)
{
    // em follows the frame's own font, which is also the title's.
    return QStringLiteral("QGroupBox { border: 1px solid white; border-radius: 0px; margin-top: 0.8em; "
                          "margin-bottom: %1px; padding-top: 0.7em; }"
                          " QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 10px;"
                          " padding: 0px 3px; }")
               .arg(bottomMargin)
           + (extra.isEmpty() ? QString() : ' ' + extra);
}
