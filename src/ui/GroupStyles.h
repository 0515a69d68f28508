#pragma once
#include <QString>

// The look of the titled frames of every page. The title sits in the frame's top margin, which is
// as high as the title's own font, so it can neither stand over the frame's contents nor be cut off
// above the frame; the frame line runs through the title's middle, left clear behind the text.
class GroupStyles {
public:
    // A frame with a white border; `extra` adds rules for what the frame holds (label sizes...).
    static QString titled(const QString& extra = {});
    // The same for a frame inside another one, which keeps less space below itself.
    static QString titled(int bottomMargin, const QString& extra = {});
};
