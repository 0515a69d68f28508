#include "CredentialStore.h"

#include "CustomPrint.h"

#include <QEventLoop>
#include <QSettings>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {
// A store that never answers (a locked keyring waiting for a prompt nobody sees) must not freeze
// start-up or closing.
constexpr int jobTimeoutMs = 5000;

// Runs a keychain job to completion on a local event loop; false when it timed out.
bool runJob(QKeychain::Job& job)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(jobTimeoutMs, &loop, &QEventLoop::quit);
    job.start();
    if (!finished)
        loop.exec();
    return finished;
}
}

CredentialStore::CredentialStore(QString service) : service_(std::move(service)) {}

void CredentialStore::reportUnavailable(const QString& reason)
{
    available_ = false;
    if (warned_)
        return;
    warned_ = true;
    custom_print("No credential store is reachable (" + reason
                 + "); passwords will not be remembered.");
}

CredentialStore::Outcome CredentialStore::read(const QString& key, QString& value)
{
    if (!available_)
        return Outcome::Unavailable;
    QKeychain::ReadPasswordJob job(service_);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
    if (!runJob(job)) {
        reportUnavailable("no answer");
        return Outcome::Unavailable;
    }
    switch (job.error()) {
    case QKeychain::NoError:
        value = job.textData();
        return Outcome::Ok;
    case QKeychain::EntryNotFound:
        return Outcome::NotFound;
    default:
        reportUnavailable(job.errorString());
        return Outcome::Unavailable;
    }
}

CredentialStore::Outcome CredentialStore::write(const QString& key, const QString& value)
{
    if (!available_)
        return Outcome::Unavailable;
    QKeychain::WritePasswordJob job(service_);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
    job.setTextData(value);
    if (!runJob(job)) {
        reportUnavailable("no answer");
        return Outcome::Unavailable;
    }
    if (job.error() != QKeychain::NoError) {
        reportUnavailable(job.errorString());
        return Outcome::Unavailable;
    }
    return Outcome::Ok;
}

CredentialStore::Passwords CredentialStore::load(QSettings& settings)
{
    Passwords passwords;
    const std::pair<const QString*, QString*> entries[] = {
        {&guiPasswordKey, &passwords.gui}, {&level0PasswordKey, &passwords.level0}};
    for (const auto& [key, value] : entries) {
        if (settings.contains(*key)) {
            // Clear text left by an older version: take it over, then remove it from the settings
            // store even when no credential store is reachable, so it does not stay on disk.
            *value = settings.value(*key).toString();
            write(*key, *value);
            settings.remove(*key);
            continue;
        }
        QString stored;
        if (read(*key, stored) == Outcome::Ok)
            *value = stored;
    }
    settings.sync();
    return passwords;
}

bool CredentialStore::save(const Passwords& passwords)
{
    return write(guiPasswordKey, passwords.gui) == Outcome::Ok
        && write(level0PasswordKey, passwords.level0) == Outcome::Ok;
}
