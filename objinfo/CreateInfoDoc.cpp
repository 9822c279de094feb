#include "CreateInfoDoc.h"

#include "DocsStore.h"
#include "DocumentsF.h"
#include "ui_CreateInfoDoc.h"

#include "platform/db/ado.h"
#include "platform/desktop/desktop.h"
#include "platform/ui/ui.h"
#include "interfaces/datamodule.h"
#include "interfaces/door.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>

TCreateInfoDocForm *CreateInfoDocForm = nullptr;

namespace {

const QString kMaterialsTag = QStringLiteral("{Materials}");

// Replaces every occurrence of `what`, letter case aside.
QString replaceAllNoCase(QString text, const QString &what, const QString &with) {
    return text.replace(what, with, Qt::CaseInsensitive);
}

QString toForwardSlashes(QString path) {
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// The part after the last separator; all of the name when it has none.
QString lastPart(const QString &path) {
    const QString p = toForwardSlashes(path);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

bool hasWildcard(const QString &name) {
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

bool sameContent(const QString &a, const QString &b) {
    QFile fa(a), fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 chunk = 1 << 16;
    while (!fa.atEnd()) {
        if (fa.read(chunk) != fb.read(chunk))
            return false;
    }
    return true;
}

void inputError(QWidget *owner, const QString &text) {
    ui::MessageBox(text, QString(), ui::iconError, ui::mbOK, owner);
}

} // namespace

bool ShellCopy(const QString &Source, const QString &Destination) {
    return desktop::ShellCopy(Source, Destination);
}

QString MaterialsFolder() {
    QString folder = MainDoor() ? MainDoor()->ProgramFolder() : QString();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("Materials");
}

QString FoldMaterialsPath(const QString &FullName) {
    const QString prefix = toForwardSlashes(MaterialsFolder());
    const QString name = toForwardSlashes(FullName);
    if (prefix.isEmpty() || !name.startsWith(prefix, Qt::CaseInsensitive))
        return FullName;
    // The stored form is written with "\" whatever the system, so that a documents database copied
    // between machines keeps naming the same files.
    return replaceAllNoCase(name, prefix, kMaterialsTag).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QString ExpandMaterialsPath(const QString &StoredName) {
    if (!StoredName.startsWith(kMaterialsTag, Qt::CaseInsensitive))
        return StoredName;
    QString expanded = replaceAllNoCase(StoredName, kMaterialsTag, MaterialsFolder());
#ifndef Q_OS_WIN
    expanded = toForwardSlashes(expanded);
#endif
    return expanded;
}

TCreateInfoDocForm::TCreateInfoDocForm(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TCreateInfoDocForm>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("CreateInfoDocForm"));
    Label1 = ui->Label1;
    DescriptionEdit = ui->DescriptionEdit;
    Label2 = ui->Label2;
    AdvFileNameEdit = ui->AdvFileNameEdit;
    Label3 = ui->Label3;
    AuthorEdit = ui->AuthorEdit;
    OKButton = ui->OKButton;
    CancelButton = ui->CancelButton;

    // The file edit's own button opens the file dialog.
    QAction *browse = AdvFileNameEdit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                                 QLineEdit::TrailingPosition);
    browse->setObjectName(QStringLiteral("AdvFileNameEditButton"));
    connect(browse, &QAction::triggered, this,
            [this] { ui::Guarded([this] { FileNameEditButtonClick(); }); });

    for (QLineEdit *edit : {DescriptionEdit, AdvFileNameEdit, AuthorEdit})
        connect(edit, &QLineEdit::textChanged, this, [this] { DescriptionEditChange(); });
    connect(OKButton, &QPushButton::clicked, this, [this] { ui::Guarded([this] { OKButtonClick(); }); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });

    FormCreate();
}

TCreateInfoDocForm::~TCreateInfoDocForm() = default;

QString TCreateInfoDocForm::FileFilter() {
    return QStringLiteral("Зображення|*.bmp;*.jpg;*.jpeg;*.jpe;*.jfif;*.tif;*.gif;*.png|"
                          "Текстові документи|*.doc;*.rtf;*.txt|Веб-сторінки|*.html;*.htm|"
                          "Таблиці MS Excel|*.xls");
}

void TCreateInfoDocForm::showEvent(QShowEvent *event) {
    // The one dialog is shown again for every attachment: each opening places it afresh over the
    // window it is opened from, so that it does not creep down the screen by its frame each time.
    QWidget *over = QApplication::activeWindow();
    if ((!over || over == this) && MainDoor())
        over = MainDoor()->Window();
    if (over) {
        QRect placed = frameGeometry();
        placed.moveCenter(over->frameGeometry().center());
        move(placed.topLeft());
    }
    QDialog::showEvent(event);
}

void TCreateInfoDocForm::FormCreate() {
    FInitialDir = MaterialsFolder();
}

void TCreateInfoDocForm::ClearFields() {
    DescriptionEdit->clear();
    AdvFileNameEdit->clear();
    AuthorEdit->clear();
}

void TCreateInfoDocForm::DescriptionEditChange() {
    OKButton->setEnabled(!DescriptionEdit->text().isEmpty() && !AdvFileNameEdit->text().isEmpty() &&
                         !AuthorEdit->text().isEmpty());
}

void TCreateInfoDocForm::FileNameEditButtonClick() {
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogRequest::Open;
    request.filter = FileFilter();
    request.filterIndex = 1;
    request.initialDir = FInitialDir;
    request.owner = this;
    QString fileName = AdvFileNameEdit->text();
    if (ui::ExecuteOpenDialog(request, fileName))
        AdvFileNameEdit->setText(QDir::toNativeSeparators(fileName));
}

void TCreateInfoDocForm::OKButtonClick() {
    const QString F = AdvFileNameEdit->text();
    const bool outside = FoldMaterialsPath(F) == F;

    // Only one existing regular file is attached: a folder or a wildcard pattern would copy a whole
    // set of files into Materials and store a name that opens nothing. A name without a folder is
    // taken relative to the current folder, as the file edit shows it.
    const QString source = QFileInfo(QDir::current(), toForwardSlashes(F)).absoluteFilePath();
    if (hasWildcard(lastPart(F)) || !QFileInfo(source).isFile()) {
        inputError(this, QStringLiteral("Файл не знайдено."));
        return;
    }

    const QString T = outside ? MaterialsFolder() + QLatin1Char('/') + lastPart(F) : F;
    const QString S = FoldMaterialsPath(T);

    TADOQuery *query = DM->DocsADOQuery;
    query->Close();
    query->SetSQL(QStringLiteral("SELECT id FROM Documents WHERE FileName = :FileName"));
    query->Parameters()->ParamByName(QStringLiteral("FileName"))->Value = S;
    query->Open();
    const bool duplicate = !query->Eof();
    query->Close();
    if (duplicate) {
        inputError(this, QStringLiteral("Файл з таким іменем вже додано."));
        return;
    }

    bool copied = false;
    if (outside) {
        // A file of the same name already lying in Materials (put there by hand, or by an attachment
        // whose row was deleted) is never replaced: the same file is simply attached again, a
        // different one is refused, saying that another file of that name is there.
        if (QFileInfo::exists(T)) {
            if (!sameContent(source, T)) {
                inputError(this, QStringLiteral("У папці Materials вже є інший файл з таким іменем."));
                return;
            }
        } else {
            if (!QDir().mkpath(MaterialsFolder()) || !QFile::copy(source, T)) {
                // Without the copy the row would name a file that is not there.
                inputError(this, QStringLiteral("Не вдалося скопіювати файл у папку Materials."));
                return;
            }
            copied = true;
        }
        AdvFileNameEdit->setText(QDir::toNativeSeparators(T));
    }

    int N = 0;
    // A row that cannot be written (the database locked by another program, say) leaves no copy
    // behind that no row names; the edit shows the chosen file again for another try.
    const auto dropCopy = qScopeGuard([&] {
        if (copied) {
            QFile::remove(T);
            AdvFileNameEdit->setText(F);
        }
    });
    {
        TDocsTransaction transaction(DM->DocsADOConnection);
        N = NextDocsId(QStringLiteral("SELECT MAX(id) FROM Documents"));
        TADOCommand *command = DM->ADOCommand;
        command->SetCommandText(
            QStringLiteral("INSERT INTO Documents (id, id_o, FileName, Description, Author) "
                           "VALUES (:id, :id_o, :FileName, :Description, :Author)"));
        command->Parameters()->ParamByName(QStringLiteral("id"))->Value = N;
        command->Parameters()->ParamByName(QStringLiteral("id_o"))->Value = FInfoObjectId;
        command->Parameters()->ParamByName(QStringLiteral("FileName"))->Value = S;
        command->Parameters()->ParamByName(QStringLiteral("Description"))->Value = DescriptionEdit->text();
        command->Parameters()->ParamByName(QStringLiteral("Author"))->Value = AuthorEdit->text();
        command->Execute();
        transaction.Commit();
    }
    copied = false; // the row names it now

    FDocumentId = QString::number(N);
    FAuthor = AuthorEdit->text();
    FFileName = S;
    FDescription = DescriptionEdit->text();
    ClearFields();
    done(ui::mrOk);
}

void TCreateInfoDocForm::CancelButtonClick() {
    ClearFields();
    done(ui::mrCancel);
}
