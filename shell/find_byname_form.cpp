#include "find_byname_form.h"
#include "ui_find_byname_form.h"

#include "main.h"

#include "kit/view/kitview.h"
#include "platform/ui/ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

TFindByNameForm *FindByNameForm = nullptr;

namespace {

// Value types of the semantics that the list offers: the typed value is compared as text.
constexpr int kStringSemantic = 0;
constexpr int kNumberSemantic = 1;
// The one comparison of a select context's semantic conditions.
constexpr int kSemanticEqual = 2;
// Where a switch sits on its group's frame; the group's title follows it.
constexpr int kSwitchLeft = 6;

} // namespace

TFindByNameForm::TFindByNameForm(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFindByNameForm>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("FindByNameForm"));
    // A fixed border with only the close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(487, 195);

    FindByNameGroupBox = ui->FindByNameGroupBox;
    FindStatic = ui->FindStatic;
    FindEdit = ui->FindEdit;
    FindBySemanticsGroupBox = ui->FindBySemanticsGroupBox;
    FindBySemanticsSemanticsNameLabel = ui->FindBySemanticsSemanticsNameLabel;
    FindBySemanticsSemanticsSelectComboBox = ui->FindBySemanticsSemanticsSelectComboBox;
    FindBySemanticsSemanticsValueLabel = ui->FindBySemanticsSemanticsValueLabel;
    FindBySemanticsSemanticsValueEdit = ui->FindBySemanticsSemanticsValueEdit;
    ProgressBar = ui->ProgressBar;
    FindBtn = ui->FindBtn;
    NextButton = ui->NextButton;
    CloseBtn = ui->CloseBtn;

    // The switches sit on the groups' frames, before their titles, and carry no text of their own.
    FindByNameCheckBox = new QCheckBox(FindByNameGroupBox);
    FindByNameCheckBox->setObjectName(QStringLiteral("FindByNameCheckBox"));
    FindByNameCheckBox->setChecked(true);
    FindBySemanticsCheckBox = new QCheckBox(FindBySemanticsGroupBox);
    FindBySemanticsCheckBox->setObjectName(QStringLiteral("FindBySemanticsCheckBox"));
    FindBySemanticsCheckBox->setChecked(false);
    // The titles leave room on the frame for the switches before them.
    for (QGroupBox *group : {FindByNameGroupBox, FindBySemanticsGroupBox})
        group->setStyleSheet(
            QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 3px; "
                           "margin-top: 1.2ex; padding-top: 0.6ex; }"
                           "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: "
                           "top left; left: %1px; padding: 0 3px; }")
                .arg(kSwitchLeft + FindByNameCheckBox->sizeHint().width()));
    setTabOrder(FindByNameCheckBox, FindEdit);
    setTabOrder(FindEdit, FindBySemanticsCheckBox);
    setTabOrder(FindBySemanticsCheckBox, FindBySemanticsSemanticsSelectComboBox);

    const auto on = [this](auto *sender, auto signal, void (TFindByNameForm::*handler)()) {
        connect(sender, signal, this, [this, handler] { ui::Guarded([&] { (this->*handler)(); }); });
    };
    on(FindBtn, &QPushButton::clicked, &TFindByNameForm::FindBtnClick);
    on(NextButton, &QPushButton::clicked, &TFindByNameForm::NextButtonClick);
    on(CloseBtn, &QPushButton::clicked, &TFindByNameForm::CloseBtnClick);
    on(FindEdit, &QLineEdit::textChanged, &TFindByNameForm::FindEditChange);
    on(FindBySemanticsSemanticsValueEdit, &QLineEdit::textChanged,
       &TFindByNameForm::FindBySemanticsSemanticsValueEditChange);
    on(FindBySemanticsSemanticsSelectComboBox, &QComboBox::currentIndexChanged,
       &TFindByNameForm::FindBySemanticsSemanticsSelectComboBoxChange);
    // Setting one switch from the other's handler runs its handler in turn, as a click would.
    on(FindByNameCheckBox, &QCheckBox::toggled, &TFindByNameForm::FindByNameCheckBoxClick);
    on(FindBySemanticsCheckBox, &QCheckBox::toggled, &TFindByNameForm::FindBySemanticsCheckBoxClick);
}

TFindByNameForm::~TFindByNameForm() = default;

QString TFindByNameForm::SemanticItem(int code, const QString &name) {
    return QString::number(code) + QStringLiteral(" - ") + name;
}

// --- window events ----------------------------------------------------------------------------------

void TFindByNameForm::showEvent(QShowEvent *event) {
    // Centred over the main window at every showing, and kept above it.
    if (MainForm) {
        const QRect main = MainForm->frameGeometry();
        move(main.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
        ui::KeepAboveOwner(this, MainForm);
    }
    QDialog::showEvent(event);
    placeSwitch(FindByNameGroupBox, FindByNameCheckBox);
    placeSwitch(FindBySemanticsGroupBox, FindBySemanticsCheckBox);
    ui::Guarded([&] { FormShow(); });
    // Typing goes straight into the name, the search most often wanted (the first control in the tab
    // order is the name switch).
    if (FindEdit->isEnabled())
        FindEdit->setFocus();
    // The list is built once the window is on the screen, so its progress bar can be seen.
    FActivatePending = true;
    QTimer::singleShot(0, this, [this] {
        if (!FActivatePending || !isVisible())
            return;
        FActivatePending = false;
        ui::Guarded([&] { FormActivate(); });
    });
}

void TFindByNameForm::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    placeSwitch(FindByNameGroupBox, FindByNameCheckBox);
    placeSwitch(FindBySemanticsGroupBox, FindBySemanticsCheckBox);
}

void TFindByNameForm::placeSwitch(QGroupBox *group, QCheckBox *box) {
    box->resize(box->sizeHint());
    const int titleMiddle = group->fontMetrics().height() / 2;
    box->move(kSwitchLeft, std::max(0, titleMiddle - box->height() / 2));
    box->raise();
}

// Every way out (the close button, the close box, Escape) ends the window with the result cancel.
void TFindByNameForm::done(int) {
    FActivatePending = false;
    ui::Guarded([&] { FormClose(); });
    QDialog::done(QDialog::Rejected);
}

// Builds the list of the string and number semantics met on the objects of the main map and of all
// user maps, each text once, in the order met.
void TFindByNameForm::FormActivate() {
    TMainForm *main = MainForm;
    main->setEnabled(false);
    NextButton->setEnabled(false);
    FindBySemanticsSemanticsSelectComboBox->clear();
    repaint();
    ProgressBar->show();

    TMapFind *find = main->FindMapFind();
    TMapSelect *select = find->Select();
    find->SetActive(false);
    select->Clear();
    select->SetLocal(-1, true);
    find->SetActive(true);
    if (!find->Eof()) {
        ProgressBar->setRange(0, find->Count());
        ProgressBar->setValue(0);
        const QList<int> codes = find->SemanticCodes([this](int read) { ProgressBar->setValue(read); });
        TMapSemantics *semantics = main->MapView()->MapSemantics();
        QStringList items;
        for (int code : codes) {
            const int type = semantics->TypeByCode(code);
            if (type != kStringSemantic && type != kNumberSemantic)
                continue;
            const QString item = SemanticItem(code, semantics->NameByCode(code));
            if (!items.contains(item))
                items << item;
        }
        FindBySemanticsSemanticsSelectComboBox->addItems(items);
        FindBySemanticsSemanticsSelectComboBox->setCurrentIndex(-1);
        ProgressBar->setValue(0);
    }
    select->Clear();
    select->SetLocal(-1, false);
    find->SetActive(false);
    ProgressBar->hide();
}

void TFindByNameForm::FormShow() {
    UpdateFindButton();
    repaint();
    // A hit highlighted by an earlier search is drawn without its highlight.
    MainForm->FindMapObj()->SetStyle(OS_NORMAL);
}

void TFindByNameForm::FormClose() {
    MainForm->setEnabled(true);
}

// --- the search -------------------------------------------------------------------------------------

void TFindByNameForm::FindBtnClick() {
    TMainForm *main = MainForm;
    TMapView *view = main->MapView();
    // Out of the way of the hit, which is centred in the view: the window goes below the view's middle.
    const int top = view->mapToGlobal(QPoint(0, 0)).y() + view->height() / 2 + 100;
    move(frameGeometry().left(), top);

    FFindName = FindByNameCheckBox->isChecked() ? FindEdit->text() : QString();
    const QString item = FindBySemanticsSemanticsSelectComboBox->currentIndex() >= 0
                             ? FindBySemanticsSemanticsSelectComboBox->currentText()
                             : QString();
    FFindSemantic = item.section(QLatin1Char(' '), 0, 0).toInt(); // 0 when it is not a number
    FFindValue = FindBySemanticsCheckBox->isChecked() ? FindBySemanticsSemanticsValueEdit->text() : QString();

    main->FindMapObj()->SetStyle(OS_NOVIEW);
    main->FindMapFind()->SetActive(false);
    FSiteIndex = -1;
    if (FindNextObject()) {
        main->FindMapObj()->SetStyle(OS_SELECT);
        main->FindMapObj()->Center();
        NextButton->setEnabled(true);
    } else {
        NextButton->setEnabled(false);
    }
    view->Repaint();
}

// Sites are searched in the order 0 (the main map), 1, ..., N, each by itself with one "equal"
// condition; within a site the hits come in the kit's order.
bool TFindByNameForm::FindNextObject() {
    TMainForm *main = MainForm;
    TMapFind *find = main->FindMapFind();
    for (;;) {
        if (find->Active())
            find->Next();
        if (!find->Active() || find->Eof()) {
            ++FSiteIndex;
            find->SetActive(false);
        }
        if (find->Active())
            return true;
        if (FSiteIndex > main->MapView()->MapSites()->Count())
            return false;

        main->FindMapObj()->SetStyle(OS_NOVIEW);
        find->SetActive(false);
        TMapSelect *select = find->Select();
        select->Clear();
        select->SetMapNumber(FSiteIndex);
        select->SetSiteEnabled(-1, false);
        select->SetSiteEnabled(FSiteIndex, true);
        if (!FFindName.isEmpty())
            select->AppendSemantic(main->FGeocoding.SearchNameSemantic, kSemanticEqual, FFindName);
        if (!FFindValue.isEmpty())
            select->AppendSemantic(FFindSemantic, kSemanticEqual, FFindValue);
        find->SetActive(true);
        if (!find->Eof())
            return true;
        find->SetActive(false);
    }
}

void TFindByNameForm::ShowNextObject() {
    TMainForm *main = MainForm;
    main->FindMapObj()->SetStyle(OS_NORMAL);
    NextButton->setEnabled(FindNextObject());
    if (NextButton->isEnabled()) {
        main->FindMapObj()->SetStyle(OS_SELECT);
        main->FindMapObj()->Center();
    }
    main->MapView()->Repaint();
}

void TFindByNameForm::NextButtonClick() {
    ShowNextObject();
}

void TFindByNameForm::CloseBtnClick() {
    done(QDialog::Rejected);
}

// --- the switches and the find button ----------------------------------------------------------------

// Texts count as they stand: a text of blanks is not empty.
void TFindByNameForm::UpdateFindButton() {
    const bool byName = FindByNameCheckBox->isChecked();
    const bool bySemantic = FindBySemanticsCheckBox->isChecked();
    bool enabled = byName || bySemantic;
    if (byName)
        enabled = enabled && !FindEdit->text().isEmpty();
    if (bySemantic)
        enabled = enabled && FindBySemanticsSemanticsSelectComboBox->currentIndex() >= 0 &&
                  !FindBySemanticsSemanticsValueEdit->text().isEmpty();
    FindBtn->setEnabled(enabled);
}

void TFindByNameForm::FindEditChange() {
    UpdateFindButton();
}

void TFindByNameForm::FindBySemanticsSemanticsValueEditChange() {
    UpdateFindButton();
}

void TFindByNameForm::FindBySemanticsSemanticsSelectComboBoxChange() {
    UpdateFindButton();
}

void TFindByNameForm::FindByNameCheckBoxClick() {
    const bool on = FindByNameCheckBox->isChecked();
    FindStatic->setEnabled(on);
    FindEdit->setEnabled(on);
    FindBySemanticsCheckBox->setChecked(!on);
    UpdateFindButton();
}

void TFindByNameForm::FindBySemanticsCheckBoxClick() {
    const bool on = FindBySemanticsCheckBox->isChecked();
    FindBySemanticsSemanticsNameLabel->setEnabled(on);
    FindBySemanticsSemanticsSelectComboBox->setEnabled(on);
    FindBySemanticsSemanticsValueLabel->setEnabled(on);
    FindBySemanticsSemanticsValueEdit->setEnabled(on);
    FindByNameCheckBox->setChecked(!on);
    UpdateFindButton();
}
