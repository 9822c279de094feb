// The fixed dialog border of the shell's small windows: a caption with the system menu and the close
// box only, and a client area of the designed size that the user cannot change.
#pragma once

#include <QDialog>

inline void SetDialogBorder(QDialog &Dialog, QSize ClientSize) {
    Dialog.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    Dialog.setFixedSize(ClientSize);
}
