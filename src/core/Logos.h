#pragma once
#include <QString>

// The edition's five images, by role. Single shared instance: the first request fixes the edition.
class Logos {
public:
    static const Logos& instance(int distributor = -1);
    explicit Logos(int distributor);

    QString short_company_logo;
    QString long_company_logo;
    QString device_picture;
    QString icon_picture;
    QString blank_image;

    // Images every edition shares.
    static inline const QString info_icon = "info_icon.svg";
    static inline const QString eye_icon = "eye_white.svg";
    static inline const QString eye_crossed_icon = "eye_crossed_white.svg";
};
