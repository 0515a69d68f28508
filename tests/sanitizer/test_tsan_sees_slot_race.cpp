// Guards tests/tsan.supp: a queued slot that reads a plain int a worker thread writes without
// synchronisation must still be reported by ThreadSanitizer. The suppressions may hide the
// uninstrumented Qt and glib frames, never a race whose top frame is our own slot. Built and run
// only under ThreadSanitizer; ctest passes it when the report names the slot.
#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <thread>

namespace {
int shared = 0;  // deliberately unsynchronised
}

class RacySender : public QObject {
    Q_OBJECT
signals:
    void tick();
};

class RacyReceiver : public QObject {
    Q_OBJECT
public slots:
    void readShared()
    {
        seen = shared;
        QCoreApplication::quit();
    }

public:
    int seen = -1;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RacySender sender;
    RacyReceiver receiver;
    QObject::connect(&sender, &RacySender::tick, &receiver, &RacyReceiver::readShared, Qt::QueuedConnection);
    // The write comes after the signal, so nothing orders it before the slot's read.
    std::thread worker([&] {
        emit sender.tick();
        shared = 1;
    });
    QTimer::singleShot(60000, &app, [] { QCoreApplication::exit(2); });  // bound, not a pace
    const int status = app.exec();
    worker.join();
    return status;
}

#include "test_tsan_sees_slot_race.moc"
