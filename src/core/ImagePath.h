#pragma once
#include <QString>

// The resource folder "Images" beside the program, with a trailing separator. Images and tables
// are opened by appending their file name.
class ImagePath {
public:
    static QString path();
    static QString file(const QString& name) { return path() + name; }
    // Tests and tools may point the folder elsewhere before the first use.
    static void setPath(const QString& folder);
};
