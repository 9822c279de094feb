// The command router: every menu item, toolbar button and shortcut of the main window sends a fixed
// command number here. The router offers the number to its three handlers in turn (standard, edit, menu
// commands) until one accepts it, then lets each handler enable its actions by whether a map is shown.
// It also receives the map view's mouse events: a mouse-up goes to the handler that owns the mouse (the
// information click), a mouse-move with Shift held pans the map.
//
// The router reaches the main window only through the global MainForm.
#pragma once

#include <Qt>

class QObject;

constexpr int cmOpenProject = 1001;
constexpr int cmOpenMap = 1002;
constexpr int cmCloseMap = 1003;
constexpr int cmRefreshMap = 1004;
constexpr int cmReserved1005 = 1005;
constexpr int cmReserved1006 = 1006;
constexpr int cmHelp = 1007;
constexpr int cmAbout = 1008;
constexpr int cmExit = 1009;
constexpr int cmZoomIn = 1020;
constexpr int cmZoomOut = 1021;
constexpr int cmRepaintMap = 1022;
constexpr int cmInfoMode = 1024;
constexpr int cmReserved1025 = 1025;
constexpr int cmFindByName = 1031;
constexpr int cmClearFindMark = 1032;
constexpr int cmOptions = 1042;
constexpr int cmModellingWaterBalance = 1051; // reserved; no handler accepts it
constexpr int cmThematic = 1064;
constexpr int cmThematicDiagram = 1065;
constexpr int cmAuxiliaryMaps = 1070;
constexpr int cmMapContents = 1071;

// The start map that command 1002 opens, relative to the program folder.
inline constexpr const char *StartMapPath = "Maps\\200000\\Admin.sit";

// A command handler: owns a range of command numbers and some actions of the main window.
class TToolbarInfo {
public:
    virtual ~TToolbarInfo() = default;

    // Runs the command and returns true when the number is one of this handler's; false otherwise.
    virtual bool Execute(int CommandId) = 0;
    // True while this handler takes the map view's mouse-up clicks.
    virtual bool OwnsMouse() = 0;
    // Enables the handler's actions when the map view shows a map, disables them otherwise.
    virtual void UpdateActions() = 0;
    // Leaves the handler's mode.
    virtual void Reset() = 0;
    // A mouse-up on the map view; X and Y are window pixels of the view.
    virtual void MouseUp(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                         int Y) = 0;
};

// 1001..1009: packages, the start map, closing, refresh, help, About and exit.
class TStandardToolbarInfo : public TToolbarInfo {
public:
    bool Execute(int CommandId) override;
    bool OwnsMouse() override { return false; }
    void UpdateActions() override;
    void Reset() override {}
    void MouseUp(QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) override {}

    void OpenProject();
    void OpenMap();
    void CloseMap();
    void RefreshMap();
    void ShowHelp();
    void ShowAbout();
    void ExitProgram();
};

// 1020..1025 (not 1023): zooming, repaint and the information mode with its click.
class TEditToolbarInfo : public TToolbarInfo {
public:
    bool Execute(int CommandId) override;
    // Information mode: EditSelectAction both enabled and checked.
    bool OwnsMouse() override;
    void UpdateActions() override;
    void Reset() override;
    void MouseUp(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) override;

    void ZoomIn();
    void ZoomOut();
    void RepaintMap();
    // Scales the view by Factor keeping the map point under the mouse cursor under it (and moving the
    // cursor onto that point); with the cursor outside the view, about the window centre.
    static void ZoomAtCursor(double Factor);
    static void ZoomAtCentre(double Factor);
};

// 1031..1071: the tool windows.
class TMenuCommandsInfo : public TToolbarInfo {
public:
    bool Execute(int CommandId) override;
    bool OwnsMouse() override { return false; }
    void UpdateActions() override;
    void Reset() override {}
    void MouseUp(QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) override {}

    void FindByName();
    void ClearFindMark();
    void ShowOptions();
    void ShowThematic();
    void ShowThematicDiagrams();
};

class TToolbarManager {
public:
    // Creates the handlers and sets the actions' enabled state at once.
    TToolbarManager();
    ~TToolbarManager();
    TToolbarManager(const TToolbarManager &) = delete;
    TToolbarManager &operator=(const TToolbarManager &) = delete;

    // True when a handler accepted the number. The actions are re-enabled after every command that
    // returns normally, also an unknown one; an exception from a command skips that step.
    bool ExecuteCommand(int CommandId);
    void UpdateActions();
    void MouseUp(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    // Panning: moving the mouse with Shift held scrolls the map by the move (plus 6 pixels).
    void MouseMove(QObject *Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void ScrollBy(int DX, int DY);

    // Sets a scale about the window centre of the main map view, after asking the detail maps. Holds no
    // router state, so the scale menu items and the information click call it without an instance.
    static void SetScaleAboutCentre(int Scale);

    // The scale a zoom by Factor asks for: rounded to the nearest integer, halves to the even neighbour.
    static int ScaleByFactor(int Scale, double Factor);

    bool FDragging = false;
    int FLastX = -1;
    int FLastY = -1;
    TStandardToolbarInfo *FStandardInfo = nullptr;
    TEditToolbarInfo *FEditInfo = nullptr;
    TMenuCommandsInfo *FMenuCommandsInfo = nullptr;
};
