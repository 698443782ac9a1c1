#pragma once

#include <QFont>
#include <QString>
#include <vector>

namespace stowfold {

// A caption and the room its control leaves for it, in pixels.
struct CaptionRoom {
    QString caption;
    int room;
};

// The window's font, standing in for "MS Sans Serif" 8 pt: Liberation Sans,
// which has the metrics of Arial, at the largest pixel size not above
// `largest_pixel_size` at which every caption fits its room. Liberation Sans
// at 10 px at 96 dpi: its 11 px line is that of MS Sans Serif 8 pt, while
// at 11 px "UT System Folder" and two more captions would be cut.
QFont ChooseWindowFont(int largest_pixel_size, const std::vector<CaptionRoom>& captions);

}  // namespace stowfold
