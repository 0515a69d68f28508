/*
 * Reads and writes two passwords through keychain jobs that report back by signal. loadAsync
 * starts a read for each key not found in the settings and calls back once the last has answered.
 * load and save wait in a local event loop that is also the receiver of their callbacks, so an
 * answer after the timeout finds no connection and can't reach their ended locals.
 */
#include "CredentialStore.h"

#include "CustomPrint.h"

#include <QEventLoop>
#include <QSettings>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {
// Jobs delete themselves once finished and only then (see the class comment).
template <class JobType>
JobType* newJob(const QString& service, const QString& key)
{
    auto* job = new JobType(service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

void writeInBackground(const QString& service, const QString& key, const QString& value)
{
    auto* job = newJob<QKeychain::WritePasswordJob>(service, key);
    job->setTextData(value);
    job->start();
}

// Runs `loop` until `pending` reaches zero or `bound` passed; false on the timeout.
bool waitBounded(QEventLoop& loop, const int& pending, std::chrono::milliseconds bound)
{
    // A quit before exec has no effect, so a count already at zero would otherwise wait out the
    // whole bound.
    if (pending == 0)
        return true;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(bound);
    loop.exec();
    // The count decides, not what ended the loop: an answer handled just before the timeout still
    // succeeds.
    return pending == 0;
}
}  // namespace

CredentialStore::CredentialStore(QString service) : service_(std::move(service)) { }

void CredentialStore::reportUnavailable(const QString& reason)
{
    available_ = false;
    // Two failed reads in one load get here twice but print one line.
    if (warned_)
        return;
    warned_ = true;
    custom_print("No credential store is reachable (" + reason + "); passwords will not be remembered.");
}

void CredentialStore::loadAsync(QSettings& settings, QObject* context, std::function<void(const Passwords&)> done)
{
    struct Reading {
        Passwords passwords;
        int pending = 0;
        std::function<void(const Passwords&)> done;
    };
    // Shared by the callbacks, since the jobs finish after this function has returned.
    auto reading = std::make_shared<Reading>();
    reading->done = std::move(done);
    const std::pair<const QString*, QString Passwords::*> entries[] = {{&guiPasswordKey, &Passwords::gui},
                                                                       {&level0PasswordKey, &Passwords::level0}};
    for (const auto& [key, field] : entries) {
        if (settings.contains(*key)) {
            // Clear text left by an older version: take it over, then remove it from the settings
            // store even when no credential store is reachable, so it does not stay on disk.
            reading->passwords.*field = settings.value(*key).toString();
            writeInBackground(service_, *key, reading->passwords.*field);
            settings.remove(*key);
            continue;
        }
        auto* job = newJob<QKeychain::ReadPasswordJob>(service_, *key);
        ++reading->pending;
        // Tied to `context`: once that is destroyed the callback is dropped, and `done` with it.
        QObject::connect(
            job, &QKeychain::Job::finished, context, [this, reading, field = field](QKeychain::Job* finished) {
                switch (finished->error()) {
                case QKeychain::NoError:
                    reading->passwords.*field = static_cast<QKeychain::ReadPasswordJob*>(finished)->textData();
                    break;
                // A missing entry is a normal answer: the field stays empty and the store still
                // counts as available.
                case QKeychain::EntryNotFound: break;
                default: reportUnavailable(finished->errorString()); break;
                }
                // Failures count down too, so `done` still gets the other password. With both keys
                // read, pending goes 2, 1, 0 and the second answer calls it.
                if (--reading->pending == 0)
                    reading->done(reading->passwords);
            });
        job->start();
    }
    settings.sync();
    // Zero here means both keys came from the settings and no read was started; the timer keeps
    // `done` from running inside this call.
    if (reading->pending == 0)
        QTimer::singleShot(0, context, [reading] { reading->done(reading->passwords); });
}

CredentialStore::Passwords CredentialStore::load(QSettings& settings, std::chrono::milliseconds bound)
{
    QEventLoop loop;
    // Stands for the one `done` call, not for the jobs behind it.
    int pending = 1;
    Passwords loaded;
    loadAsync(settings, &loop, [&](const Passwords& passwords) {
        loaded = passwords;
        pending = 0;
        loop.quit();
    });
    // On a timeout the result is empty even if one of the two reads had answered, as `done`
    // delivers both together.
    if (!waitBounded(loop, pending, bound))
        reportUnavailable("no answer");
    return loaded;
}

bool CredentialStore::save(const Passwords& passwords, std::chrono::milliseconds bound)
{
    QEventLoop loop;
    int pending = 0;
    QString refusal;
    const std::pair<const QString*, const QString*> entries[] = {{&guiPasswordKey, &passwords.gui},
                                                                 {&level0PasswordKey, &passwords.level0}};
    for (const auto& [key, value] : entries) {
        auto* job = newJob<QKeychain::WritePasswordJob>(service_, *key);
        job->setTextData(*value);
        ++pending;
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* finished) {
            // The first refusal is the one reported; one refused entry makes the result false
            // though the other may be stored.
            if (finished->error() != QKeychain::NoError && refusal.isEmpty())
                refusal = finished->errorString();
            if (--pending == 0)
                loop.quit();
        });
        job->start();
    }
    // Writes already started go on after a timeout, so false doesn't prove that nothing was
    // stored.
    if (!waitBounded(loop, pending, bound))
        refusal = QStringLiteral("no answer within %1 ms").arg(bound.count());
    if (refusal.isEmpty())
        return true;
    custom_print("The passwords could not be remembered (" + refusal + ").");
    return false;
}
