#pragma once

// Ends a start-up benchmark's program once its dialog is on the screen: after the dialog's
// first paint has been handed to the display, it prints the dialog's size and closes it.

#include <QDialog>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <cstdio>

class CloseAfterFirstPaint final : public QObject {
public:
    explicit CloseAfterFirstPaint(QDialog* dialog) : QObject(dialog), Dialog(dialog) {
        dialog->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == Dialog && event->type() == QEvent::Paint && !Painted) {
            Painted = true;
            // After the paint returns and the frame is flushed to the display.
            QTimer::singleShot(0, Dialog, [this] {
                std::printf("%d %d\n", Dialog->width(), Dialog->height());
                Dialog->done(0);
            });
        }
        return false;
    }

private:
    QDialog* Dialog;
    bool Painted = false;
};
