#pragma once
#include "ImagePath.h"
#include "Language.h"
#include "Logos.h"

#include <QColor>
#include <QFile>
#include <QTemporaryDir>

// A resource folder of our own for the kit's tests: a small language table and eye icons in two
// plain colours, so a test can tell which icon is shown. The information icon is left out on
// purpose: a missing image must just leave the label blank.
class KitResources {
public:
    static inline const QColor eyeColour{255, 0, 0};
    static inline const QColor crossedEyeColour{0, 0, 255};

    // Call before anything asks for the language table.
    bool prepare()
    {
        if (!folder.isValid())
            return false;
        ImagePath::setPath(folder.path());
        return write("Languages.csv", "# keyword,English,German,Chinese\n"
                                      "STATUS,STATUS,STATUS DE,状态\n"
                                      "4-20mAOutputRange,Output range,Ausgangsbereich,输出范围\n"
                                      "Default,Default,Standard,默认\n"
                                      "Manual,Manual,Manuell,手动\n"
                                      "InfoUnit,\"Unit system of all values, in one choice\",Einheitensystem,单位\n")
               && write(Logos::eye_icon, square(eyeColour)) && write(Logos::eye_crossed_icon, square(crossedEyeColour));
    }

private:
    static QByteArray square(const QColor& colour)
    {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\"><rect width=\"24\" height=\"24\" "
               "fill=\""
               + colour.name().toLatin1() + "\"/></svg>";
    }
    bool write(const QString& name, const QByteArray& content)
    {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    QTemporaryDir folder;
};
