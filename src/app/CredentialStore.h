#pragma once
#include <QString>
#include <chrono>
#include <functional>

class QObject;
class QSettings;

// The two remembered level-0 passwords, kept in the platform's per-user credential store (Secret
// Service on Linux, Credential Manager on Windows) and never in the settings store. When no store
// is reachable nothing is remembered: there is no clear-text fallback.
//
// The store answers over D-Bus and a locked one may never answer, so nothing here waits without
// a bound. A job is never destroyed while it runs (the store's late answer would reach freed
// memory): one that outlives its wait finishes, or is abandoned at exit, in the background.
class CredentialStore {
public:
    static inline const QString guiPasswordKey = "GUI password";
    static inline const QString level0PasswordKey = "Level0 password";

    explicit CredentialStore(QString service);

    struct Passwords {
        QString gui;
        QString level0;
        bool operator==(const Passwords&) const = default;
    };

    // Starts reading both entries and returns at once. Passwords an older version left in the
    // settings store are taken over, moved into the credential store and removed from the settings
    // store right away. `done` runs on `context`'s thread with what was found (empty when nothing
    // is stored or no store is reachable), never before this returns, and not at all when
    // `context` is gone by then or the store never answers. The store must outlive `context`.
    void loadAsync(QSettings& settings, QObject* context, std::function<void(const Passwords&)> done);
    // The same, waiting at most `bound` for the answer.
    Passwords load(QSettings& settings, std::chrono::milliseconds bound = std::chrono::seconds(5));
    // Writes both entries, waiting at most `bound`; false, said on the console, when the store
    // refused or did not answer in time.
    bool save(const Passwords& passwords, std::chrono::milliseconds bound = std::chrono::seconds(1));

    // False once a read found no usable store; the warning is printed only once per run.
    bool available() const { return available_; }

private:
    void reportUnavailable(const QString& reason);

    QString service_;
    bool available_ = true;
    bool warned_ = false;
};
