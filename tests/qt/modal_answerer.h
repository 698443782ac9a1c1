#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

namespace stowfold::testing {

// While it lives, watches for a modal widget of type T and hands each one
// that opens to `answer`, which inspects it and must close it (a test fails
// when it does not, and the widget is closed). The watch
// runs inside the modal widget's own event loop, as a person would answer.
template <class T>
class ModalAnswerer {
  public:
    explicit ModalAnswerer(std::function<void(T&)> answer) : answer_(std::move(answer)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(5);
    }
    ModalAnswerer(const ModalAnswerer&) = delete;
    ModalAnswerer& operator=(const ModalAnswerer&) = delete;

    int answered() const { return answered_; }

  private:
    void Poll() {
        auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
        if (widget == nullptr || !widget->isVisible() || busy_) return;
        busy_ = true;
        ++answered_;
        answer_(*widget);
        if (widget->isVisible()) {
            // Never leave a test hanging in a box nobody answers.
            ADD_FAILURE() << "the answer left the " << widget->metaObject()->className() << " open";
            widget->close();
        }
        busy_ = false;
    }

    std::function<void(T&)> answer_;
    QTimer timer_;
    int answered_ = 0;
    bool busy_ = false;
};

// What a message box showed when it opened.
struct SeenBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    bool ok_is_default = false;
    bool ok_is_escape = false;
};

// Answers every message box with its "OK" button after recording it; calls
// `while_open` first, so a test can look at the window behind the box.
class MessageBoxAnswerer {
  public:
    explicit MessageBoxAnswerer(std::function<void()> while_open = {});

    const std::vector<SeenBox>& seen() const { return seen_; }

  private:
    std::vector<SeenBox> seen_;
    std::function<void()> while_open_;
    ModalAnswerer<QMessageBox> answerer_;
};

}  // namespace stowfold::testing
