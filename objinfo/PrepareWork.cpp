#include "PrepareWork.h"
#include "ui_PrepareWork.h"

#include "CreateInfoDoc.h"

#include "platform/desktop/desktop.h"
#include "platform/ui/ui.h"
#include "platform/word/word.h"
#include "interfaces/door.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStyle>

#include <algorithm>

TPrepareWorkForm *PrepareWorkForm = nullptr;

namespace {

const QString kRequiredFieldsWarning =
    QStringLiteral("Заповніть всі необхідні поля (необов'язкове поле - \"Інше\").");
const QString kDescriptionName = QStringLiteral("description.doc");

QString withSlash(QString folder) {
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Why a description that is a folder cannot go into the work folder: the work folder itself (the copy
// would change nothing) or a folder that holds it (the copy would grow inside what it copies). '' for
// any other description.
QString folderRefusedAsDescription(const QString &description, const QString &workFolder) {
    const QFileInfo source(desktop::ResolvePath(description));
    if (!source.isDir())
        return QString();
    const QString from = source.canonicalFilePath();
    const QString work = QFileInfo(workFolder).canonicalFilePath();
    if (work.isEmpty())
        return QString(); // no work folder: every copy into it fails and is told as such
    if (from == work)
        return QStringLiteral("%1: це сама тека роботи, тому опис не скопійовано.").arg(description);
    const QString below = QDir(from).relativeFilePath(work);
    if (below != QLatin1String("..") && !below.startsWith(QLatin1String("../")))
        return QStringLiteral("%1: ця тека містить теку роботи, тому її не скопійовано в теку роботи.")
            .arg(description);
    return QString();
}

} // namespace

TPrepareWorkForm::TPrepareWorkForm(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TPrepareWorkForm>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("PrepareWorkForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    AnketaGroupBox = ui->AnketaGroupBox;
    Label1 = ui->Label1, Label2 = ui->Label2, Label3 = ui->Label3, Label4 = ui->Label4, Label5 = ui->Label5;
    Label6 = ui->Label6, Label7 = ui->Label7, Label8 = ui->Label8, Label9 = ui->Label9, Label10 = ui->Label10;
    Edit1 = ui->Edit1, Edit2 = ui->Edit2, Edit3 = ui->Edit3, Edit4 = ui->Edit4, Edit5 = ui->Edit5;
    Edit6 = ui->Edit6, Edit7 = ui->Edit7, Edit8 = ui->Edit8, Edit9 = ui->Edit9, Edit10 = ui->Edit10;
    ContactGroupBox = ui->ContactGroupBox;
    DescriptionGroupBox = ui->DescriptionGroupBox;
    AdvFileNameEdit = ui->AdvFileNameEdit;
    ButtonsPanel = ui->ButtonsPanel;
    OKButton = ui->OKButton;
    CancelButton = ui->CancelButton;
    setFixedSize(482, 592);
    // The longest nomination is wider than its field in this fixed window: the list opens wide enough
    // for every entry, and the chosen one is whole on hover.
    int longest = 0;
    for (int i = 0; i < Edit3->count(); ++i)
        longest = std::max(longest, Edit3->view()->fontMetrics().horizontalAdvance(Edit3->itemText(i)));
    Edit3->view()->setMinimumWidth(longest + 2 * Edit3->view()->frameWidth() + 16 +
                                   style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    connect(Edit3, &QComboBox::currentTextChanged, Edit3, &QWidget::setToolTip);
    Edit3->setCurrentIndex(0);
    // The form description already chose the first entry, so the change above told nobody.
    Edit3->setToolTip(Edit3->currentText());

    QAction *browse = AdvFileNameEdit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                                 QLineEdit::TrailingPosition);
    browse->setObjectName(QStringLiteral("AdvFileNameEditButton"));
    connect(browse, &QAction::triggered, this,
            [this] { ui::Guarded([this] { AdvFileNameEditButtonClick(); }); });
    connect(OKButton, &QPushButton::clicked, this, [this] { ui::Guarded([this] { OKButtonClick(); }); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
}

TPrepareWorkForm::~TPrepareWorkForm() = default;

QString TPrepareWorkForm::WorkFolderName() {
    return QStringLiteral("Work.") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

void TPrepareWorkForm::AdvFileNameEditButtonClick() {
    ui::FileDialogRequest request;
    request.owner = this;
    request.fileName = AdvFileNameEdit->text();
    QString chosen;
    if (ui::ExecuteOpenDialog(request, chosen))
        AdvFileNameEdit->setText(QDir::toNativeSeparators(chosen));
}

void TPrepareWorkForm::OKButtonClick() {
    for (QLineEdit *edit : {Edit1, Edit2, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9}) {
        if (edit->text().isEmpty()) {
            ui::MessageBox(kRequiredFieldsWarning, QString(), ui::iconWarning, ui::mbOK, this);
            return;
        }
    }
    const QString P = withSlash(MainDoor() ? MainDoor()->ProgramFolder() : QString());
    writeQuestionnaire(P + QStringLiteral("Anketa.doc"));

    const QStringList failed = buildWorkFolder(P, WorkFolderName());
    // The copies run to the end whatever fails; what did not reach the work folder is told once.
    if (!failed.isEmpty())
        ui::MessageBox(QStringLiteral("Не вдалося повністю підготувати теку роботи:\n") +
                           failed.join(QLatin1Char('\n')),
                       QString(), ui::iconError, ui::mbOK, this);
}

// Each label stands bold in its own paragraph, followed by its value in plain type; the memo's value
// comes last, so its line breaks shift no paragraph addressed afterwards.
void TPrepareWorkForm::writeQuestionnaire(const QString &FileName) {
    const std::unique_ptr<word::Application> word =
        word::Application::Create(QStringLiteral("Word.Application"));
    word->SetDisplayAlerts(false);
    word->SetVisible(false);
    word->Documents()->Add();
    word::Document *document = word->Documents()->Item(1);

    const QString texts[20] = {Label1->text(), Edit1->text(),        Label2->text(),  Edit2->text(),
                               Label3->text(), Edit3->currentText(), Label4->text(),  Edit4->text(),
                               Label5->text(), Edit5->text(),        Label6->text(),  Edit6->text(),
                               Label7->text(), Edit7->text(),        Label8->text(),  Edit8->text(),
                               Label9->text(), Edit9->text(),        Label10->text(), Edit10->toPlainText()};
    for (int n = 1; n <= 20; ++n) {
        document->Paragraphs()->Add();
        word::Range *range = document->Paragraphs()->Item(n)->Range();
        range->SetBold(n % 2 == 1);
        range->InsertBefore(texts[n - 1]);
    }
    document->SaveAs(FileName);
    document->Close();
}

// Works with full paths only: the process's current directory is left as it was.
QStringList TPrepareWorkForm::buildWorkFolder(const QString &P, const QString &W) {
    QStringList failed;
    const QString work = P + W;
    auto copy = [&](const QString &source, const QString &target, const QString &what) {
        if (ShellCopy(source, target))
            return true;
        failed << what;
        return false;
    };

    QDir().mkpath(work);
    copy(P + QStringLiteral("Materials"), work + QStringLiteral("/Materials"), QStringLiteral("Materials"));
    const QString maps = work + QStringLiteral("/Maps/200000");
    if (!QDir().mkpath(maps + QStringLiteral("/Data")))
        failed << maps + QStringLiteral("/Data");
    copy(desktop::ResolvePath(P, QStringLiteral("Maps/200000/info.*")), maps,
         QStringLiteral("Maps/200000/info.*"));
    copy(desktop::ResolvePath(P, QStringLiteral("Maps/200000/Data/Admin_user.mdb")),
         maps + QStringLiteral("/Data"), QStringLiteral("Maps/200000/Data/Admin_user.mdb"));

    // The description: copied under its own name, then renamed "description.doc". A description
    // already there (an earlier run of the day) stays, and the fresh copy goes.
    const QString description = AdvFileNameEdit->text();
    const QString refused = description.isEmpty() ? QString() : folderRefusedAsDescription(description, work);
    if (!refused.isEmpty()) {
        failed << refused;
    } else if (!description.isEmpty()) {
        const QString name = QFileInfo(desktop::ResolvePath(description)).fileName();
        // Without a copy there is nothing to rename, and no name below the work folder to remove.
        if (copy(description, work, description)) {
            const QString copied = work + QLatin1Char('/') + name;
            QFile::rename(copied, work + QLatin1Char('/') + kDescriptionName);
            if (name.compare(kDescriptionName, Qt::CaseInsensitive) != 0 && QFile::exists(copied))
                QFile::remove(copied);
        }
    }
    copy(P + QStringLiteral("Anketa.doc"), work, QStringLiteral("Anketa.doc"));
    return failed;
}

void TPrepareWorkForm::CancelButtonClick() {
    Edit1->clear();
    Edit2->clear();
    Edit3->setCurrentIndex(-1);
    for (QLineEdit *edit : {Edit4, Edit5, Edit6, Edit7, Edit8, Edit9})
        edit->clear();
    Edit10->clear();
    AdvFileNameEdit->clear();
    close();
}
