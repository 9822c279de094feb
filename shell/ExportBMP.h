// Export of the map view or a fragment of it to a bitmap.
#pragma once

#include <QDialog>

class TExportBMPForm : public QDialog {
    Q_OBJECT
public:
    explicit TExportBMPForm(QWidget *parent = nullptr);
};

// Created at program start and kept to the end.
extern TExportBMPForm *ExportBMPForm;
