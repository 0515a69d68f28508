#include "Menu.h"

#include "DebugWindow.h"
#include "Logging.h"

#include <QTextEdit>
#include <QVBoxLayout>

Menu::Menu(Client& client, ConnectionFrame& connectionFrame, QWidget* parent)
    : QWidget(parent), client_(client), connectionFrame_(connectionFrame)
{
    setObjectName("settingsPage");
    logging = new Logging(client, this);
    debugOutput = new QTextEdit(this);
    debugOutput->setObjectName("debugOutput");
    debugOutput->setReadOnly(true);
    debugWindow = new DebugWindow(debugOutput, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(logging);
    layout->addWidget(debugWindow, 1);  // the console takes all free height
}

void Menu::update_text()
{
    logging->update_text();
    debugWindow->update_text();
}
