/*
 * Records what each message box shows and then closes it, so that a test can check it after the
 * blocking call has returned. The record is stored before the caller's callback runs, so the
 * callback can already find the open box in `seen()`.
 */
#include "tests/qt/modal_answerer.h"

#include <QAbstractButton>
#include <QPushButton>

namespace stowfold::testing {

MessageBoxAnswerer::MessageBoxAnswerer(std::function<void()> while_open)
    : while_open_(std::move(while_open)), answerer_([this](QMessageBox& box) {
          SeenBox seen;
          seen.caption = box.windowTitle();
          seen.text = box.text();
          seen.icon = box.icon();
          for (QAbstractButton* button : box.buttons()) seen.buttons << button->text();
          QAbstractButton* ok = box.button(QMessageBox::Ok);
          seen.ok_is_default =
              ok != nullptr && static_cast<QAbstractButton*>(box.defaultButton()) == ok;
          seen.ok_is_escape = ok != nullptr && box.escapeButton() == ok;
          seen_.push_back(seen);
          if (while_open_) while_open_();
          // A box without an OK button is rejected instead, so that it closes too and the blocked
          // caller goes on.
          if (ok != nullptr) {
              ok->click();
          } else {
              box.reject();
          }
      }) {}

}  // namespace stowfold::testing
