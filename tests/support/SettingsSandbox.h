#pragma once
// The settings store redirected into a temporary folder, so that a test neither reads the user's
// settings nor leaves its own behind.
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class SettingsSandbox {
public:
    // Points both settings formats of the user scope into the folder; call once the application
    // object exists (in initTestCase).
    void redirect() const
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
    }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

}  // namespace testsupport
