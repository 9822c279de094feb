// Search of map objects by name or by a property value.
#pragma once

#include <QDialog>

class TFindByNameForm : public QDialog {
    Q_OBJECT
public:
    explicit TFindByNameForm(QWidget *parent = nullptr);
};

// Created at program start and kept to the end.
extern TFindByNameForm *FindByNameForm;
