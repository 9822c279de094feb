// The program's start: the windows and the data module created at start, in their fixed order, and
// the folder the program runs from.
#pragma once

#include <QList>
#include <QString>

class QObject;

// The folder of the running executable, with a trailing separator.
QString ProgramFolder();
// Makes ProgramFolder() give another folder ('' restores the executable's); tests lay out their own.
void SetProgramFolder(const QString &folder);

// Creates the fourteen objects of the start, in order: MainForm, AboutBox, OptionsForm, DM,
// FindByNameForm, ExportBMPForm, BigObjInf, Upcasts, GeoCodingForm, GeoCodingWaterForm, AuthorsForm,
// HydropostInfoForm, CreateInfoDocForm, PrepareWorkForm. An exception while one is created (the kit's
// version check) leaves the ones before it and creates none after it.
void CreateStartupObjects();
// The start objects in the order they were created.
QList<QObject *> StartupObjects();
// Frees the main window first, then the others; every global is reset.
void FreeStartupObjects();

// The kit's own messages are shown in the program's message boxes, and its waits for other programs
// in the program's wait notices, each owned by the window the user works in (the main window while
// none is active yet).
void ShowKitMessagesInBoxes();
// How many of the kit's own messages have been shown so far: whether the kit has told the user why
// something failed, so that the program need not tell it again.
int KitMessagesShown();

// Creates the start objects, shows the main window and runs the message loop; an exception during the
// creation is shown in an error box and ends the run. The application object must exist.
int RunProgram();
// The whole start: the kit's messages in Russian and in boxes, the application object, RunProgram.
int ProgramMain(int argc, char **argv);
