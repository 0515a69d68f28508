#include "ButtonStyles.h"

#include "Defines.h"

QString ButtonStyles::action() { return "color: black; background-color: " + Defines::colors[1]; }
QString ButtonStyles::grey() { return "color: black; background-color: grey"; }
QString ButtonStyles::failure() { return "color: black; background-color: " + Defines::colors[3]; }
