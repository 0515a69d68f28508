#pragma once
#include <QMetaType>
#include <QObject>
#include <QString>

// One label on its way. A type of our own rather than a bare QString: the copy that a queued signal
// keeps is then made and destroyed by our code, not inside the Qt library, so ThreadSanitizer sees
// the text change hands between the threads.
struct BoostLabel {
    QString text;
};
Q_DECLARE_METATYPE(BoostLabel)

// Carries the boost button's label from the provider thread to the panel that shows it. A QObject
// of its own keeps the client free of widgets: the panel connects queued and gets each label on
// the GUI thread, and Qt drops the connection when the panel goes.
class BoostLabelRelay : public QObject {
    Q_OBJECT
public:
    BoostLabelRelay() { qRegisterMetaType<BoostLabel>(); }

signals:
    void labelChanged(const BoostLabel& label);
};
