// The command router: every menu item, toolbar button and shortcut of the main window sends a fixed
// command number here; the router offers it to its handlers in turn and then lets each enable its
// actions by whether a map is shown. It also receives the map view's mouse events.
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
constexpr int cmModellingWaterBalance = 1051;
constexpr int cmThematic = 1064;
constexpr int cmThematicDiagram = 1065;
constexpr int cmAuxiliaryMaps = 1070;
constexpr int cmMapContents = 1071;

class TToolbarManager {
public:
    TToolbarManager();
    ~TToolbarManager();
    TToolbarManager(const TToolbarManager &) = delete;
    TToolbarManager &operator=(const TToolbarManager &) = delete;

    // True when a handler accepted the number; the actions are re-enabled in every case.
    bool ExecuteCommand(int CommandId);
    void UpdateActions();
    void MouseUp(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void MouseMove(QObject *Sender, Qt::KeyboardModifiers Shift, int X, int Y);

    // Sets a scale about the window centre of the main map view; holds no router state.
    static void SetScaleAboutCentre(int Scale);

private:
    bool executeStandard(int CommandId);
    bool executeEdit(int CommandId);
    bool executeMenuCommand(int CommandId);
};
