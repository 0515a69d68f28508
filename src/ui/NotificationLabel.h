#pragma once
#include <QLabel>

class Client;

// A status label fed by the polling side: it only changes while a device is connected, so a
// late update that arrives after a logout cannot overwrite what the logout left there.
class NotificationLabel : public QLabel {
    Q_OBJECT
public:
    // The text is not shown: the label starts empty until the first update from a device.
    NotificationLabel(const Client& client, const QString& text = {}, QWidget* parent = nullptr);

public slots:
    // Hides QLabel::setText: connect updates to this slot, and call it on a NotificationLabel,
    // never through a QLabel pointer.
    void setText(const QString& text);

private:
    const Client& client;
};
