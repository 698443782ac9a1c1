#pragma once

#include <QIcon>

namespace stowfold {

// The program's icon: a folder with a green arrow stowing a package into it,
// drawn at 16, 32 and 48 pixels.
QIcon ProgramIcon();

// Run's picture: a green double check mark, `size` pixels square. The style
// derives the greyed picture of the disabled button from it.
QIcon RunPicture(int size);

}  // namespace stowfold
