/*
 * Shows a text only if the client reports a connection when it arrives; other updates are dropped.
 */
#include "NotificationLabel.h"

#include "Client.h"

NotificationLabel::NotificationLabel(const Client& client, const QString& /*text*/, QWidget* parent)
    : QLabel(parent), client(client)
{ }

void NotificationLabel::setText(const QString& text)
{
    if (client.connected())
        QLabel::setText(text);
}
