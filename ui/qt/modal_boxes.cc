#include "ui/qt/modal_boxes.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>

namespace stowfold {
namespace {

// A message box with its button centred below the text, in the middle of
// its screen wherever the window that owns it stands.
class OkBox final : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    void showEvent(QShowEvent* event) override {
        // The style chooses where a message box puts its buttons, and a
        // change of style chooses again: set it as the box is shown.
        if (auto* buttons = findChild<QDialogButtonBox*>()) buttons->setCenterButtons(true);
        // Sizes the box and places it over its parent.
        QMessageBox::showEvent(event);
        QRect frame = frameGeometry();
        frame.moveCenter(screen()->availableGeometry().center());
        move(frame.topLeft());
    }
};

}  // namespace

void ShowOkBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
               const QString& text) {
    OkBox box(icon, caption, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    // Some desktops' styles put a picture on every standard button.
    ok->setIcon(QIcon());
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
    if (proposed.fileName() != proposed_file) dialog.setDirectory(proposed.absolutePath());
    dialog.selectFile(proposed.fileName());

    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front();
}

}  // namespace stowfold
