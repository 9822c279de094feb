#include "ExportBMP.h"
#include "ui_ExportBMP.h"

#include "main.h"

#include "kit/render/imagefile.h"
#include "kit/view/kitview.h"
#include "platform/ui/ui.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>

#include <stdexcept>

TExportBMPForm *ExportBMPForm = nullptr;

namespace {

// The busy cursor while a picture is painted and written (a large map takes a while); the arrow in
// it says that the progress window still takes a click on its cancel button.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// Whether a new file can be made at Path: tried with an empty file, taken away again at once.
bool canCreateIn(const QString &Path) {
    QFile probe(Path);
    if (!probe.open(QIODevice::NewOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

// The error of an export that could not write its file, as a whole sentence with its reason.
QString writeFailureText(const QString &Path, bool Existed, const QString &WriteError) {
    if (Path.isEmpty())
        return QStringLiteral("Не вказано ім'я файла, в який зберегти карту.");
    const QFileInfo file(Path);
    const QString folder = file.absolutePath();
    const QString start =
        QStringLiteral("Не вдалося зберегти карту в файл \"%1\": ").arg(QDir::toNativeSeparators(Path));
    // The reason the file system gives for a file that cannot be opened is often beside the point
    // (a folder that accepts no new files answers "no such file"): the reason is told from what is
    // found at the place.
    QString reason;
    if (!QFileInfo(folder).isDir())
        reason = QStringLiteral("теки \"%1\" не існує.").arg(QDir::toNativeSeparators(folder));
    else if (file.isDir())
        reason = QStringLiteral("так названо теку.");
    else if (Existed && !file.isWritable())
        reason = QStringLiteral("файл захищено від запису.");
    else if (!Existed && !canCreateIn(Path))
        reason =
            QStringLiteral("у теці \"%1\" не можна створювати файли.").arg(QDir::toNativeSeparators(folder));
    else
        reason = QStringLiteral("запис перервався (%1).").arg(WriteError);
    return start + reason;
}

} // namespace

TExportBMPForm::TExportBMPForm(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TExportBMPForm>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("ExportBMPForm"));
    Label2 = ui->Label2;
    FileNameEdit = ui->FileNameEdit;
    BrowseButton = ui->BrowseButton;
    Label1 = ui->Label1;
    ScaleComboBox = ui->ScaleComboBox;
    SelectAreaRadioGroup = ui->SelectAreaRadioGroup;
    WholeMapRadioButton = ui->WholeMapRadioButton;
    FragmentRadioButton = ui->FragmentRadioButton;
    GetRegionButton = ui->GetRegionButton;
    ExportButton = ui->ExportButton;
    CloseButton = ui->CloseButton;
    // No completion from the list: a typed "100000" must not silently become "1000000".
    ScaleComboBox->setCompleter(nullptr);

    const auto on = [this](QPushButton *button, void (TExportBMPForm::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { ui::Guarded([&] { (this->*handler)(); }); });
    };
    on(BrowseButton, &TExportBMPForm::BrowseButtonClick);
    on(GetRegionButton, &TExportBMPForm::GetRegionButtonClick);
    on(ExportButton, &TExportBMPForm::ExportButtonClick);
    on(CloseButton, &TExportBMPForm::CloseButtonClick);
    // A change of the chosen item unchecks one button and checks the other; the handler runs once.
    for (QRadioButton *item : {WholeMapRadioButton, FragmentRadioButton})
        connect(item, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                ui::Guarded([&] { SelectAreaRadioGroupClick(); });
        });
}

TExportBMPForm::~TExportBMPForm() = default;

int TExportBMPForm::SelectAreaItemIndex() const {
    return FragmentRadioButton->isChecked() ? 1 : 0;
}

kit::ImageFileFormat TExportBMPForm::FileFormatOf(const QString &FileName) {
    const QString suffix = QFileInfo(FileName).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return kit::ImageFileFormat::Png;
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return kit::ImageFileFormat::Jpeg;
    return kit::ImageFileFormat::Bmp;
}

// --- window events ----------------------------------------------------------------------------------

void TExportBMPForm::showEvent(QShowEvent *event) {
    // Over the main window when first shown; afterwards where the user left it. Always above it: a
    // click on the disabled main window must not bury the window that holds the input.
    if (!FPlaced && MainForm) {
        FPlaced = true;
        const QRect main = MainForm->frameGeometry();
        move(main.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
    ui::KeepAboveOwner(this, MainForm);
    QDialog::showEvent(event);
    ui::Guarded([&] { FormShow(); });
}

// The close button, the close box and Escape all close the window through here.
void TExportBMPForm::done(int result) {
    ui::Guarded([&] { FormClose(); });
    QDialog::done(result);
}

void TExportBMPForm::FormShow() {
    MainForm->setEnabled(false);
}

// The capture state is left as it is: a capture that waits for its corners stays armed.
void TExportBMPForm::FormClose() {
    MainForm->setEnabled(true);
    MainForm->MapView()->Refresh();
}

void TExportBMPForm::CloseButtonClick() {
    close();
}

// --- choosing the file and the area ------------------------------------------------------------------

void TExportBMPForm::BrowseButtonClick() {
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogRequest::Save;
    request.filter = QStringLiteral("Зображення PNG|*.png|Зображення JPEG|*.jpg;*.jpeg|Зображення BMP|*.bmp");
    request.filterIndex = 1;
    request.defaultExt = QStringLiteral("png");
    request.owner = this;
    QString fileName;
    if (ui::ExecuteSaveDialog(request, fileName))
        FileNameEdit->setText(fileName);
}

void TExportBMPForm::SelectAreaRadioGroupClick() {
    if (SelectAreaItemIndex() == 1) {
        GetRegionButton->setEnabled(true);
        return;
    }
    GetRegionButton->setEnabled(false);
    TMapView *view = MainForm->MapView();
    MainForm->FCaptureRect.setCoords(0, 0, view->MapWidth(), view->MapHeight());
}

// The main window takes the next two clicks on its map as the fragment's corners. This window stays
// open but steps out of the way meanwhile: kept above the main window, it would lie over the middle
// of the map and take the clicks meant for it. The second corner shows it again, above the main
// window as before.
void TExportBMPForm::GetRegionButtonClick() {
    TMainForm *main = MainForm;
    main->FCaptureForm = this;
    hide();
    main->setEnabled(true);
    main->raise();
    main->activateWindow();
    main->FCaptureState = csFirstCorner;
}

// --- the export ---------------------------------------------------------------------------------------

void TExportBMPForm::ExportButtonClick() {
    bool isNumber = false;
    const int scale = ScaleComboBox->currentText().trimmed().toInt(&isNumber);
    if (!isNumber || scale <= 0) {
        ui::MessageBox(QStringLiteral("Масштаб має бути цілим додатним числом."), QString(), ui::iconError,
                       ui::mbOK, this);
        return;
    }

    TMainForm *main = MainForm;
    TMapView *view = main->MapView();

    // A relative name lies in the current folder, which is the map folder once a map is open.
    const QString fileName = FileNameEdit->text();
    const QString path = fileName.isEmpty() ? QString() : QFileInfo(fileName).absoluteFilePath();
    // A picture written under the name of an open map would replace the map itself.
    if (view->HasOpenFile(path) || main->Component<TMapView>("LegendMapView")->HasOpenFile(path)) {
        ui::MessageBox(QStringLiteral("Файл %1 є відкритою картою. Вкажіть будь-ласка інше ім'я файла!")
                           .arg(QDir::toNativeSeparators(path)),
                       QString(), ui::iconError, ui::mbOK, this);
        return;
    }
    // A folder of that name is not replaced: the write below refuses it with its reason.
    const QFileInfo target(path);
    const bool existed = target.exists();
    if (existed && !target.isDir() &&
        ui::MessageBox(
            QStringLiteral("Файл %1 вже існує. Замінити його?").arg(QDir::toNativeSeparators(path)),
            QString(), ui::iconQuestion, ui::mbYesNo, this) != ui::mrYes)
        return;

    TMapSelect *print = view->PrintSelect();
    if (SelectAreaItemIndex() == 0) {
        print->Clear();
    } else {
        // What the view shows, within the fragment's ground. The corners may come in any order: the
        // frame is their bounding rectangle.
        print->Assign(*view->ViewSelect());
        print->SetPlaceIn(PP_PICTURE);
        const QRect &r = main->FCaptureRect;
        // No fragment marked yet, or both corners on one point: a frame without width or height
        // covers no ground, and an empty print frame stands for the whole picture.
        if (r.left() == r.right() || r.top() == r.bottom())
            print->ClearFrame();
        else
            print->SetFrame(r.left() + main->FCaptureMapLeft, r.top() + main->FCaptureMapTop,
                            r.right() + main->FCaptureMapLeft, r.bottom() + main->FCaptureMapTop);
    }
    view->SetPrintScale(scale);

    QString error;
    bool written = false;
    bool cancelled = false;
    {
        BusyCursor busy;
        // An export that takes longer than a moment shows its progress in a modal window (nothing
        // else may change the map meanwhile), whose cancel stops it.
        QProgressDialog progress(QStringLiteral("Експорт карти в файл %1...").arg(fileName),
                                 QStringLiteral("Скасувати"), 0, 1, this);
        progress.setObjectName(QStringLiteral("ExportProgress"));
        progress.setWindowTitle(windowTitle());
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setMinimumDuration(ProgressDelay);
        progress.setAutoReset(false);
        progress.setValue(0);
        written = view->PaintPrintToFile(path, FileFormatOf(fileName), &error, [&](int done, int total) {
            progress.setMaximum(total);
            // Shows the window once the export has run longer than the delay; from then on each strip
            // lets the windows be drawn and the cancel be heard.
            progress.setValue(done);
            cancelled = progress.wasCanceled();
            return !cancelled;
        });
    }
    if (cancelled)
        return;
    if (!written)
        throw std::runtime_error(writeFailureText(path, existed, error).toStdString());
    ui::ShowMessage(QStringLiteral("Карту успішно збережено в файл ") + fileName, this);
}
