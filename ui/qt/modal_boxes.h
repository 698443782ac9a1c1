#pragma once

#include <QMessageBox>
#include <QString>
#include <optional>

class QWidget;

namespace stowfold {

// A modal message box owned by `parent`, centred on the screen, with one
// plain "OK" button centred below the text, which is also the default
// button and the answer to Escape. The text is shown as plain text, never
// as markup. Returns when the box is closed.
void ShowOkBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
               const QString& text);

// The file-open dialog in which the user picks the game's executable. Proposes
// `proposed_file`: a bare name in the current folder, or a path whose
// folder the dialog opens on with that file selected. Lists only files named
// UnrealTournament.exe in any case, and accepts one existing file. The full
// path of the chosen file, or none when the dialog was cancelled.
std::optional<QString> ChooseExecutableFile(QWidget* parent, const QString& proposed_file);

}  // namespace stowfold
