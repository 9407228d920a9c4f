#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace ui {

// The pictures drawn beside button captions.
enum class Picture
{
    New,     // blank page with yellow sparkle rays, 16 x 16
    Confirm, // red tick, 16 x 16
    Delete,  // red X, 22 x 20
    Return,  // red in-tray holding a sheet, 16 x 16
    Print,   // printer, 16 x 16
    Change,  // yellow open folder, 14 x 14
};

// Icon with a normal and a greyed (disabled) mode.
QIcon buttonIcon(Picture picture);
QSize pictureSize(Picture picture);

// The main window's seven 42 x 42 tool-bar images, index 0..6.
QPixmap toolBarImage(int index);
constexpr int toolBarImageCount = 7;

// The open door of the standard close button ("&Close"), 16 x 16.
QIcon closeButtonIcon();

// The operator check's emblem, 42 x 38, on a transparent ground.
QPixmap operatorEmblem();

// The about window's logo, 151 x 34, on white. The program shows it from the
// JPEG file written from this drawing at build time (see logoFileName).
QImage drawLogo();
// The logo's emblem alone, size x size on a transparent ground: the
// program's icon in the desktop's menu.
QImage drawLogoIcon(int size);
constexpr const char *logoFileName = "ZendraLogo.jpg";

} // namespace ui
