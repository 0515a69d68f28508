#pragma once
#include <QPixmap>
#include <QString>

// An image of the resource folder as a pixmap, for labels. Rendering an SVG costs milliseconds at
// every start (most of it text and its font fallbacks), so each image is rendered once and kept
// as a PNG in the user's cache folder, keyed by the image file's path, size and time: a changed
// image is rendered afresh. A missing image gives an empty pixmap; a cache that cannot be written
// only costs the rendering again.
namespace RenderedImage {
QPixmap pixmap(const QString& imageName);
// The height of the pictures in a page's header: the logos stay recognisable and leave a laptop's
// screen to the page.
inline constexpr int headerHeight = 64;
// The image scaled down to the header's height (never up).
QPixmap headerPixmap(const QString& imageName);
}  // namespace RenderedImage
