/*
 * Builds the about dialog by hand at fixed pixel sizes. A picture fills the area above a raised
 * panel that holds the close button, and nine text labels sit over it from x 200 on.
 * LoadDeployment fills the picture from About.jpg and the texts from About.ini in the folder it is
 * given; the constructor calls it with the program's folder. Labels left without text are hidden.
 * showEvent centres the window on the primary screen each time it is shown.
 */
#include "About.h"

#include "dialogborder.h"
#include "program.h"

#include "platform/ini/inifile.h"

#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

// Starts as null.
TAboutBox *AboutBox = nullptr;

namespace {

// The picture takes the client height above the panel: 325 - 62 = 263 pixels.
constexpr int kClientWidth = 612;
constexpr int kClientHeight = 325;
constexpr int kPanelHeight = 62;

// A width of 0 in bounds means the label is only moved and then sized to its text. `white` decides
// whether the white ground is painted, or the picture shows through behind the black text.
QLabel *label(QWidget *parent, const char *name, int pixelSize, bool bold, bool white, bool wrap,
              const QRect &bounds) {
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    l->setFont(font);
    l->setWordWrap(wrap);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A label without a size of its own grows with its text, as an auto-sized label does.
    if (bounds.width() > 0)
        l->setGeometry(bounds);
    else
        l->move(bounds.topLeft());
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Window, Qt::white);
    l->setPalette(palette);
    l->setAutoFillBackground(white);
    return l;
}

} // namespace

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("Про програму"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    SetDialogBorder(*this, QSize(kClientWidth, kClientHeight));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, kClientWidth, kClientHeight - kPanelHeight);
    // The picture is stretched to 612 by 263 whatever its own size, and the white ground shows
    // when there is none.
    Image1->setScaledContents(true);
    Image1->setAutoFillBackground(true);
    QPalette white = Image1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Image1->setPalette(white);

    Label7 = label(this, "Label7", 16, true, true, true, QRect(200, 4, 348, 57));
    Label1 = label(this, "Label1", 13, true, true, true, QRect(200, 65, 401, 64));
    Label3 = label(this, "Label3", 11, false, true, false, QRect(200, 134, 0, 0));
    Label9 = label(this, "Label9", 11, true, true, false, QRect(200, 148, 0, 0));
    Label5 = label(this, "Label5", 11, false, true, false, QRect(200, 162, 0, 0));
    Label2 = label(this, "Label2", 11, false, true, false, QRect(200, 176, 0, 0));
    // Label6 and Label8 paint no ground, so the picture stays visible behind their text.
    Label6 = label(this, "Label6", 11, false, false, false, QRect(200, 196, 0, 0));
    Label8 = label(this, "Label8", 11, true, false, false, QRect(301, 210, 0, 0));
    Label4 = label(this, "Label4", 9, false, true, true, QRect(200, 230, 401, 23));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The panel starts where the picture ends, at y 263, and runs to the bottom.
    Panel1->setGeometry(0, kClientHeight - kPanelHeight, kClientWidth, kPanelHeight);
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setFrameShadow(QFrame::Raised);

    OKButton = new QPushButton(QStringLiteral("Закрити"), Panel1);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // 256 + 98 / 2 = 305, about the middle of the 612-pixel panel.
    OKButton->setGeometry(256, 12, 98, 38);
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // The folder is joined to the file names without a separator, so it must end with one.
    LoadDeployment(::ProgramFolder());
}

void TAboutBox::LoadDeployment(const QString &ProgramFolder) {
    const QString picture = ProgramFolder + QStringLiteral("About.jpg");
    // A missing picture leaves the label empty, showing its white ground.
    Image1->setPixmap(QFile::exists(picture) ? QPixmap(picture) : QPixmap());

    // Every text is read from section "About"; a missing key gives an empty text, and the label is
    // then hidden.
    const TIniFile ini(ProgramFolder + QStringLiteral("About.ini"));
    const QString section = QStringLiteral("About");
    const QList<QPair<QLabel *, const char *>> texts = {
        {Label7, "Title"},    {Label1, "Funding"},    {Label3, "Place"},
        {Label9, "Operator"}, {Label5, "Members"},    {Label2, "PlaceEnd"},
        {Label6, "Support"},  {Label8, "University"}, {Label4, "Rights"},
    };
    for (const auto &[l, key] : texts) {
        l->setText(ini.ReadString(section, QString::fromLatin1(key), QString()));
        // Only non-wrapping labels resize to their text; wrapping ones keep their fixed box.
        if (!l->wordWrap())
            l->adjustSize();
        // An empty label would still show its white ground over the picture.
        l->setVisible(!l->text().isEmpty());
    }
}

void TAboutBox::showEvent(QShowEvent *event) {
    // Centred on the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        // availableGeometry leaves out taskbars, and frameGeometry includes the title bar, so the
        // whole window is centred. Without a primary screen the position stays as it is.
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}
