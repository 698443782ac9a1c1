#include "ui/qt/modal_boxes.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

namespace stowfold {

void ShowOkBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
               const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

std::optional<QString> ChooseExecutableFile(QWidget* parent, const QString& proposed_file) {
    QFileDialog dialog(parent, QStringLiteral("UT System Folder"));
    // Qt's own dialog on every desktop: a desktop's native one may match the
    // filter pattern with regard to case, and the game's file may be spelt
    // any way on this disk.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setNameFilter(QStringLiteral("UT executable (UnrealTournament.exe)"));
    dialog.setSizeGripEnabled(true);

    const QFileInfo proposed(proposed_file);
    if (proposed.isAbsolute()) dialog.setDirectory(proposed.absolutePath());
    dialog.selectFile(proposed.fileName());

    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front();
}

}  // namespace stowfold
