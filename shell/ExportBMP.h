// Export of the main map, or of a fragment marked on it, to a picture file at a chosen scale. The
// fragment is marked on the main window's map view with two clicks (the main window's region
// capture); the export window stays open meanwhile, out of sight until the second corner.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kit {
enum class ImageFileFormat;
}

namespace Ui {
class TExportBMPForm;
}

class TExportBMPForm : public QDialog {
    Q_OBJECT
public:
    explicit TExportBMPForm(QWidget *parent = nullptr);
    ~TExportBMPForm() override;

    // The chosen area: 0 "Вся карта", 1 "Вибраний фрагмент".
    int SelectAreaItemIndex() const;
    // The file format a name asks for: PNG for ".png", JPEG for ".jpg" and ".jpeg" (any letter case),
    // a Windows bitmap for every other name.
    static kit::ImageFileFormat FileFormatOf(const QString &FileName);

    // Event handlers bound by the form description.
    void BrowseButtonClick();
    void SelectAreaRadioGroupClick();
    void GetRegionButtonClick();
    void ExportButtonClick();
    void CloseButtonClick();
    void FormShow();
    void FormClose();

    // --- components of the form description ----------------------------------------------------
    QLabel *Label2 = nullptr;
    QLineEdit *FileNameEdit = nullptr;
    QPushButton *BrowseButton = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *ScaleComboBox = nullptr;
    QGroupBox *SelectAreaRadioGroup = nullptr;
    QRadioButton *WholeMapRadioButton = nullptr;
    QRadioButton *FragmentRadioButton = nullptr;
    QPushButton *GetRegionButton = nullptr;
    QPushButton *ExportButton = nullptr;
    QPushButton *CloseButton = nullptr;

    // How long, in milliseconds, an export runs before it shows its progress.
    int ProgressDelay = 500;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TExportBMPForm> ui;
    bool FPlaced = false;
};

// Created at program start and kept to the end.
extern TExportBMPForm *ExportBMPForm;
