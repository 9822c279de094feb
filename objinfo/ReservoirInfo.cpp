/*
 * Builds the reservoir information dialog and fills it. The constructor copies the generated
 * form's widgets into the public fields and opens the main page. ShowReservoirInfo then cuts the
 * reservoir's picture from the view and reads the reservoir's row of the Reservoir table into the
 * line edits through the data module's shared query. Last, it loads the object's documents and
 * runs the dialog modally.
 */
#include "ReservoirInfo.h"

#include "DocumentsF.h"
#include "InfoFormSupport.h"
#include "ui_ReservoirInfo.h"

#include "platform/db/ado.h"
#include "interfaces/datamodule.h"
#include "interfaces/door.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

TReservoirInfoForm::TReservoirInfoForm(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TReservoirInfoForm>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("ReservoirInfoForm"));
    PageControl1 = ui->PageControl1;
    MainTabSheet = ui->MainTabSheet;
    DocsTabSheet = ui->DocsTabSheet;
    CityNameEdit = ui->CityNameEdit;
    ReservoirCodeEdit = ui->ReservoirCodeEdit;
    ReservoirNumberEdit = ui->ReservoirNumberEdit;
    ReservoirNameEdit = ui->ReservoirNameEdit;
    ReservoirRiverNameEdit = ui->ReservoirRiverNameEdit;
    ReservoirTypeEdit = ui->ReservoirTypeEdit;
    ReservoirUsersEdit = ui->ReservoirUsersEdit;
    ReservoirLengthEdit = ui->ReservoirLengthEdit;
    ReservoirDepthEdit = ui->ReservoirDepthEdit;
    ReservoirSquareEdit = ui->ReservoirSquareEdit;
    ReservoirLevelEdit = ui->ReservoirLevelEdit;
    ReservoirPrizEdit = ui->ReservoirPrizEdit;
    ReservoirOhoronSquareEdit = ui->ReservoirOhoronSquareEdit;
    ReservoirVolumeEdit = ui->ReservoirVolumeEdit;
    ReservoirImagePanel = ui->ReservoirImagePanel;
    ReservoirImage = ui->ReservoirImage;
    OKButton = ui->OKButton;
    DocumentsFrame1 = ui->DocumentsFrame1;
    // The dialog always opens on the main page, whatever page the form description left current.
    PageControl1->setCurrentWidget(MainTabSheet);
    // OK only closes the dialog as accepted; the edits are for reading and nothing is written
    // back.
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    // Room for the wrapped labels beside their edits.
    resize(size().expandedTo(QSize(760, 470)));
}

TReservoirInfoForm::~TReservoirInfoForm() = default;

// No paint box is passed, so the picture is never refitted and no view scale is saved; there is
// nothing to restore when the form closes.
QImage ShowObjectPictureIn(TObjectPictureKind Kind, TMapObj *Obj, TMapView *View, QLabel *Image,
                           QWidget *Panel) {
    TObjectPicture picture;
    MakeObjectPicture(Kind, Obj, View, nullptr, picture);
    ShowPictureInImage(Image, picture.Bitmap, Panel->contentsRect().size());
    return picture.Bitmap;
}

// The query is closed before Fill runs, so Fill starts with a closed query even if an earlier user
// left it open. The catch closes it again and rethrows the same exception unchanged.
void WithSharedQuery(const std::function<void(TADOQuery *)> &Fill) {
    TADOQuery *query = DM->ADOQuery;
    query->Close();
    try {
        Fill(query);
    } catch (...) {
        query->Close();
        throw;
    }
    query->Close();
}

int ShowReservoirInfo(const QString &Name, TMapObj *Obj, TMapView *View) {
    // The unique_ptr frees the form on every return and on an exception from the query or the
    // dialog.
    auto form = std::make_unique<TReservoirInfoForm>(MainDoor()->Window());
    ShowObjectPictureIn(opReservoir, Obj, View, form->ReservoirImage, form->ReservoirImagePanel);

    WithSharedQuery([&](TADOQuery *query) {
        query->SetSQL(QStringLiteral("SELECT * FROM Reservoir WHERE Name = :Name"));
        query->Parameters()->ParamByName(QStringLiteral("Name"))->Value = Name;
        query->Open();
        // No row of that name leaves every edit empty, but the picture, documents and dialog are
        // still shown.
        if (query->Eof())
            return;
        // Each column of the row paired with the edit that shows it; only the first row found is
        // read if names repeat.
        const std::pair<const char *, QLineEdit *> fields[] = {{"Punkt", form->CityNameEdit},
                                                               {"Kod", form->ReservoirCodeEdit},
                                                               {"N_pp", form->ReservoirNumberEdit},
                                                               {"Name", form->ReservoirNameEdit},
                                                               {"NameR", form->ReservoirRiverNameEdit},
                                                               {"Type", form->ReservoirTypeEdit},
                                                               {"Users", form->ReservoirUsersEdit},
                                                               {"Length", form->ReservoirLengthEdit},
                                                               {"Deep", form->ReservoirDepthEdit},
                                                               {"S", form->ReservoirSquareEdit},
                                                               {"Level", form->ReservoirLevelEdit},
                                                               {"Priznach", form->ReservoirPrizEdit},
                                                               {"S_poz", form->ReservoirOhoronSquareEdit},
                                                               {"V", form->ReservoirVolumeEdit}};
        for (const auto &[column, edit] : fields)
            SetFieldText(edit, query->FieldByName(QLatin1String(column))->AsString());
    });

    // Called after WithSharedQuery has closed the shared query.
    LoadObjectDocuments(form->DocumentsFrame1, Obj, View);
    return form->exec();
}
