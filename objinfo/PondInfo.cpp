/*
 * Builds the pond dialog and fills it for one clicked pond. The constructor exposes the designer's
 * widgets as public fields so that ShowPondInfo can fill them. ShowPondInfo first shows the
 * picture and the perimeter and area measured on the map. It then reads the pond's row from Ponds:
 * the row's fields fill the edits, and a missing row greys them out. Last it loads the documents
 * tab and runs the dialog modally.
 */
#include "PondInfo.h"

#include "DocumentsF.h"
#include "InfoFormSupport.h"
#include "ReservoirInfo.h"
#include "ui_PondInfo.h"

#include "kit/view/mapobj.h"
#include "platform/db/ado.h"
#include "platform/numbers/numbers.h"
#include "interfaces/door.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <cmath>

TPondInfoForm::TPondInfoForm(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TPondInfoForm>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("PondInfoForm"));
    // The public fields point at widgets owned by the form, so they stay valid only as long as the
    // form does.
    PageControl1 = ui->PageControl1;
    MainTabSheet = ui->MainTabSheet;
    DocsTabSheet = ui->DocsTabSheet;
    TownNameEdit = ui->TownNameEdit;
    PondTownNumberEdit = ui->PondTownNumberEdit;
    TownCodeEdit = ui->TownCodeEdit;
    CountyNameEdit = ui->CountyNameEdit;
    PondNameEdit = ui->PondNameEdit;
    AdmEdit = ui->AdmEdit;
    PondUserEdit = ui->PondUserEdit;
    PondRenterEdit = ui->PondRenterEdit;
    PondSquareEdit = ui->PondSquareEdit;
    PerimeterEdit = ui->PerimeterEdit;
    PondRiversEdit = ui->PondRiversEdit;
    Label1 = ui->Label1;
    Label2 = ui->Label2;
    Label3 = ui->Label3;
    Label4 = ui->Label4;
    Label5 = ui->Label5;
    Label6 = ui->Label6;
    Label7 = ui->Label7;
    Label8 = ui->Label8;
    Label9 = ui->Label9;
    Label10 = ui->Label10;
    Label11 = ui->Label11;
    PondImagePanel = ui->PondImagePanel;
    PondImage = ui->PondImage;
    OKButton = ui->OKButton;
    DocumentsFrame1 = ui->DocumentsFrame1;
    // The form always opens on the main tab, whichever tab the designer left current.
    PageControl1->setCurrentWidget(MainTabSheet);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    // Room for the wrapped labels beside their edits.
    resize(size().expandedTo(QSize(760, 430)));
}

TPondInfoForm::~TPondInfoForm() = default;

QString PondMeasureText(double Value) {
    // Works by truncating the value scaled by 100 plus one half. For example, 2.344 gives 234.4 +
    // 0.5 = 234.9, which truncates to 234 and shows as 2.34.
    return numbers::FloatToStr(std::trunc(Value / 0.01 + 0.5) * 0.01);
}

int ShowPondInfo(int PondNumber, TMapObj *Obj, TMapView *View) {
    auto form = std::make_unique<TPondInfoForm>(MainDoor()->Window());
    ShowObjectPictureIn(opPond, Obj, View, form->PondImage, form->PondImagePanel);

    SetFieldText(form->PerimeterEdit, PondMeasureText(Obj->Perimeter()));
    // The map area is divided by 10000, so an area of 25000 shows as 2.5.
    SetFieldText(form->PondSquareEdit, PondMeasureText(Obj->Square() / 10000));

    WithSharedQuery([&](TADOQuery *query) {
        query->SetSQL(QStringLiteral("SELECT * FROM Ponds WHERE Kod_Ponds = :Kod_Ponds"));
        query->Parameters()->ParamByName(QStringLiteral("Kod_Ponds"))->Value = PondNumber;
        query->Open();
        // Each column name is paired with the edit that shows it, so the fill loop and the greying
        // loop walk the same list.
        const std::pair<const char *, QLineEdit *> fields[] = {{"Countris council", form->TownNameEdit},
                                                               {"Number", form->PondTownNumberEdit},
                                                               {"Code", form->TownCodeEdit},
                                                               {"Num_district", form->CountyNameEdit},
                                                               {"Name", form->PondNameEdit},
                                                               {"Adm", form->AdmEdit},
                                                               {"User", form->PondUserEdit},
                                                               {"Renter", form->PondRenterEdit}};
        if (query->Eof()) {
            // No row for this pond: what the database would have said is greyed out.
            for (const auto &[column, edit] : fields)
                edit->setEnabled(false);
            for (QLabel *label : {form->Label1, form->Label2, form->Label3, form->Label4, form->Label5,
                                  form->Label6, form->Label7, form->Label8})
                label->setEnabled(false);
            // With no row, the perimeter and the map-measured area stay filled, and the documents
            // are still loaded after this.
            return;
        }
        for (const auto &[column, edit] : fields)
            SetFieldText(edit, query->FieldByName(QLatin1String(column))->AsString());
        // When the row exists, its column S replaces the area measured on the map.
        SetFieldText(form->PondSquareEdit, query->FieldByName(QStringLiteral("S"))->AsString());
    });

    LoadObjectDocuments(form->DocumentsFrame1, Obj, View);
    // The unique_ptr frees the form once exec returns its modal result.
    return form->exec();
}
