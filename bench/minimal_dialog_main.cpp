// The yardstick of tavik's start: the least a Qt Widgets program does to show an empty
// dialog of the given size (in pixels), ending once it is shown.
//   usage: minimal_dialog WIDTH HEIGHT

#include "first_paint_qt.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: minimal_dialog WIDTH HEIGHT\n");
        return 64;
    }
    QDialog dialog;
    dialog.setFixedSize(std::atoi(argv[1]), std::atoi(argv[2]));
    new CloseAfterFirstPaint(&dialog);
    dialog.show();
    return dialog.exec();
}
