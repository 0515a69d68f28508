#pragma once
#include <QString>
#include <optional>

class QSettings;

// The two remembered level-0 passwords, kept in the platform's per-user credential store (Secret
// Service on Linux, Credential Manager on Windows) and never in the settings store. When no store
// is reachable nothing is remembered: there is no clear-text fallback.
class CredentialStore {
public:
    static inline const QString guiPasswordKey = "GUI password";
    static inline const QString level0PasswordKey = "Level0 password";

    explicit CredentialStore(QString service);

    struct Passwords {
        QString gui;
        QString level0;
    };

    // Reads both entries (empty when none is stored). Passwords an older version left in the
    // settings store are moved into the credential store and removed from the settings store.
    Passwords load(QSettings& settings);
    // Writes both entries; returns false when the store is not reachable.
    bool save(const Passwords& passwords);

    // False once a job found no usable store; the warning is printed only once per run.
    bool available() const { return available_; }

private:
    enum class Outcome { Ok, NotFound, Unavailable };
    Outcome read(const QString& key, QString& value);
    Outcome write(const QString& key, const QString& value);
    void reportUnavailable(const QString& reason);

    QString service_;
    bool available_ = true;
    bool warned_ = false;
};
