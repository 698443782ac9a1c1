#include "ui/qt/window_font.h"

#include <QFontMetrics>
#include <algorithm>

namespace stowfold {
namespace {

bool AllFit(const QFont& font, const std::vector<CaptionRoom>& captions) {
    const QFontMetrics metrics(font);
    return std::all_of(captions.begin(), captions.end(), [&](const CaptionRoom& entry) {
        return metrics.horizontalAdvance(entry.caption) <= entry.room;
    });
}

}  // namespace

QFont ChooseWindowFont(int largest_pixel_size, const std::vector<CaptionRoom>& captions) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    // Below three quarters of the wanted size the text gets too small to
    // read; then the captions are cut rather than shrunk further.
    const int smallest = std::max(1, largest_pixel_size * 3 / 4);
    int size = largest_pixel_size;
    for (; size > smallest; --size) {
        font.setPixelSize(size);
        if (AllFit(font, captions)) return font;
    }
    font.setPixelSize(size);
    return font;
}

}  // namespace stowfold
