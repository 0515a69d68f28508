#include "Logos.h"

#include "Defines.h"

Logos::Logos(int distributor)
{
    switch (distributor) {
    case 0:
        short_company_logo = "varnholt_logo_short.svg";  // 250 x 210
        long_company_logo = "varnholt_logo_long.svg";    // 600 x 280
        device_picture = "varnholt_device.svg";          // 250 x 100
        icon_picture = "varnholt_icon.svg";              // 64 x 64
        blank_image = "varnholt_blank.svg";              // 250 x 100
        break;
    case 2:
        short_company_logo = "tavrix_logo_short.svg";  // 160 x 90
        long_company_logo = "tavrix_logo_long.svg";    // 212 x 99
        device_picture = "tavrix_device.svg";          // 160 x 100
        icon_picture = "tavrix_icon.svg";              // 128 x 128
        blank_image = "tavrix_blank.svg";              // 160 x 100
        break;
    default:
        short_company_logo = "dornwald_logo_short.svg";      // 250 x 77
        long_company_logo = "dornwald_logo_long_white.svg";  // 250 x 123
        device_picture = "dornwald_device.svg";              // 250 x 100
        icon_picture = "dornwald_icon.svg";                  // 64 x 64
        blank_image = "dornwald_blank.svg";                  // 250 x 100
        break;
    }
}

const Logos& Logos::instance(int distributor)
{
    static const Logos logos(distributor < 0 ? Defines::edition : distributor);
    return logos;
}
