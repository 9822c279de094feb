#include "Authors.h"

#include "platform/rtf/rtfreader.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

TAuthorsForm *AuthorsForm = nullptr;

TAuthorsForm::TAuthorsForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AuthorsForm"));
    setWindowTitle(QStringLiteral("Автори"));
    // A dialog, sizeable and with the minimise and maximise boxes: only a dialog's owner is told to the
    // window manager, which then keeps the window above the main window it was opened from.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinMaxButtonsHint);
    setGeometry(342, 174, 575, 471);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    AuthorsRichEdit = new QTextEdit(this);
    AuthorsRichEdit->setObjectName(QStringLiteral("AuthorsRichEdit"));
    AuthorsRichEdit->setReadOnly(true);
    AuthorsRichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    AuthorsRichEdit->installEventFilter(this);
    layout->addWidget(AuthorsRichEdit, 1);

    // The button keeps its place at the panel's top, whatever the window's size.
    Panel = new QFrame(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setFixedHeight(52);
    Panel->setFrameShape(QFrame::StyledPanel);
    Panel->setFrameShadow(QFrame::Raised);
    layout->addWidget(Panel, 0);

    CloseButton = new QPushButton(QStringLiteral("Закрити"), Panel);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setGeometry(246, 16, 75, 25);
    connect(CloseButton, &QPushButton::clicked, this, &TAuthorsForm::CloseButtonClick);

    FormCreate();
}

void TAuthorsForm::FormCreate() {
    // The window is made before the first map changes the current folder, so this is the folder the
    // program was started in. The file is read this once.
    const QString fileName = QDir::current().filePath(QStringLiteral("Authors.rtf"));
    // A file that is there but is refused (not rich text, too large or nested too deep) says so in
    // the window rather than leaving it empty as if there were no file.
    if (QFileInfo::exists(fileName) && !rtf::LoadRtfFile(fileName, *AuthorsRichEdit->document()))
        AuthorsRichEdit->setPlainText(QStringLiteral("Не вдалося прочитати файл %1: це не документ RTF, "
                                                     "або він завеликий чи надто складний.")
                                          .arg(QDir::toNativeSeparators(fileName)));
}

void TAuthorsForm::CloseButtonClick() {
    close();
}

void TAuthorsForm::AuthorsRichEditResizeRequest() {
    AuthorsRichEdit->viewport()->update();
}

bool TAuthorsForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == AuthorsRichEdit && event->type() == QEvent::Resize)
        AuthorsRichEditResizeRequest();
    return QDialog::eventFilter(watched, event);
}
