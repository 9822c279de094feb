// The main window: the map workspace and the hub through which the information forms and the
// thematic tools reach the program folder, the open map, its databases and the kit components.
#pragma once

#include <QMainWindow>
#include <QList>
#include <QPair>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

#include "interfaces/door.h"

class QAction;
class QActionGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QMenuBar;
class QSplitter;
class QStatusBar;
class QToolBar;
class QToolButton;

class TIniFile;
class TMapView;
class TMapObj;
class TMapFind;
class TMapPoint;
class TMapSelectDialog;

class TToolbarManager;
class TExtendedMaps;

namespace Ui {
class TMainForm;
}

// Region capture of the bitmap export: idle, waiting for the first corner, dragging the second.
enum TCaptureState { csIdle = 0, csFirstCorner = 1, csSecondCorner = 2 };

// What the view composition dialog remembers between openings: (item text, selected).
using TSavedSelection = QList<QPair<QString, bool>>;

// The package chooser of the open-package command.
struct TOpenDialog {
    QString Title;
    QString Filter;
    QString FileName;
};

class TMainForm : public QMainWindow, public TMainDoor {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // The main map, its thematic layers and databases.
    void OpenMap(const QString &RelativePath);
    void InitLayersAndDatabases();
    void ApplyLayers();
    void UpdateObjectCount() override;
    void CenterMap();
    void OpenLegend();
    void OpenDatabases();
    void CloseDatabases();
    bool AddMap(const QString &FileName) override;
    void SetStatusScale(const QString &Text);

    // The per-map settings file beside the main map, and map packages.
    QString MapSettingsFileName() const;
    void LoadMapSettings(bool WithAdditionalMaps);
    void LoadCities(const TIniFile &Ini);
    void SaveMapPosition();
    void SaveMapSettings();
    void OpenProject(const QString &FileName);
    void AddToRecent(const QString &Path);
    void LoadRecentProjects();
    void SaveRecentProjects();

    // Every action of the window sends its command number through here to the command router.
    bool ExecuteCommand(int CommandId);

    // Text of a status bar panel (0 hints, 1 scale, 2 object count, 3 free).
    QString StatusPanelText(int Panel) const;
    // The caption of the legend line at a point of the legend view; empty away from the legend's lines.
    QString LegendCaptionAt(const QPoint &Point) const;
    void SetStatusPanelText(int Panel, const QString &Text) override;

    // --- the door ---------------------------------------------------------------------------------
    QWidget *Window() override { return this; }
    TMapView *MapView() const override { return FMapView; }
    TMapFind *FindMapFind() const override { return FFindMapFind; }
    TMapObj *FindMapObj() const override { return FFindMapObj; }
    TMapObj *MapObj() const override { return FMapObj; }
    TMapFind *MapFind() const override { return FMapFind; }
    TMapPoint *MapPoint() const override { return FMapPoint; }
    QString ProgramFolder() const override { return FProgramFolder; }
    QString MapFolder() const override { return FMapFolder; }
    QString MapFolderPath(const QString &RelativeName) const override;
    QString MainDbConnStr() const override { return FMainDbConnStr; }
    QString DocsDbConnStr() const override { return FDocsDbConnStr; }
    QString SoilDbConnStr() const override { return FSoilDbConnStr; }
    const TObjectCodes &Codes() const override { return FCodes; }
    const TGeocodingLayers &GeocodingLayers() const override { return FGeocoding; }
    void ShowShortInfo(const QString &TypeText, const QString &NameText) override;
    bool MoreInfoOn() const override;
    bool PlacingInfoPoint() const override;
    void SetScaleAboutCentre(int Scale) override;

    // Event handlers bound by the form description.
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    void FormKeyDown(int Key, Qt::KeyboardModifiers Shift);
    void MapViewMouseUp(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void MapViewMouseMove(QObject *Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void MapsCheckListBoxClickCheck();

    void EditSelectActionExecute();
    void ViewToolbarStandartActionExecute();
    void ViewToolbarEditActionExecute();
    void ToolbarViewMenuItemClick();
    void ToolbarFindMenuItemClick();
    void ToolbarScaleMenuItemClick();
    void ScaleMenuItemClick(int Scale);
    void MapContentsMenuItemClick();
    void ViewMapContentsActionExecute();
    void ExportMenuItemClick();
    void AuthorsMenuItemClick();
    void ToolsGeoCodingMenuItemClick();
    void GeoCodingWaterActionExecute();
    void ContestDocumentClick(const QString &DocumentName);
    void N8Click();
    void Image1Click();
    void ShowObjectsWithInfoToolButtonClick();

    // The deployment's "[Menus]" setting in the map's "DATA\KALDO.ini": shows the hidden menus and the
    // items of the commands that have no control otherwise (see main_menus.cpp).
    void CreateDeploymentMenuItems();
    void ApplyMenuSetting();
    void UpdateToolsItems();
    bool FExtendedMenus = false;

    // --- fields ----------------------------------------------------------------------------------
    QString FProgramFolder;
    QString FMapFolder;
    QString FMainDbConnStr;
    QString FDocsDbConnStr;
    QString FSoilDbConnStr;

    // The classifier and semantic codes, and the water geocoding's layers and sites.
    TObjectCodes FCodes;
    TGeocodingLayers FGeocoding;

    QString FLegendFile;
    int FLegendScale = 0;

    // The thematic layer table, used from index 1 to FLayerCount.
    static constexpr int MaxLayers = 15;
    int FLayerCount = 0;
    std::array<QString, MaxLayers + 1> FLayerNames;
    std::array<QString, MaxLayers + 1> FLayerFiles;
    std::array<bool, MaxLayers + 1> FLayerVisible{};
    std::array<int, MaxLayers + 1> FLayerObjCount{};

    QString FMainMapFileName;

    // The "AdditionalCities" section of the settings file, kept as read.
    int FMapMinimalScale = 0;
    int FCityNameSemanticNumber = 0;
    QStringList FCityMaps;
    QStringList FCityValues;

    // The region capture: the corners in view pixels in click order (Left, Top the first, Right,
    // Bottom the second; not sorted), and the view's scroll position at the second corner.
    int FCaptureState = csIdle;
    QRect FCaptureRect{QPoint(0, 0), QPoint(0, 0)};
    int FCaptureMapLeft = 0, FCaptureMapTop = 0;
    QWidget *FCaptureForm = nullptr;

    TExtendedMaps *FExtendedMaps = nullptr;
    std::unique_ptr<TSavedSelection> FSavedLayersList;
    std::unique_ptr<TSavedSelection> FSavedTypesList;
    TToolbarManager *FToolbarManager = nullptr;

    // Recently opened main maps and map packages, slots 1..4, most recent first; '' = empty.
    std::array<QString, 5> FRecentProjects;
    QString FCurrentLanguage;

    // --- kit components (the shared ones are reached through the door) -------------------------
    TMapSelectDialog *MapSelectDialog = nullptr;
    TOpenDialog OpenPackageDialog;

    // A component of the window (tool bar, button, list, menu, action, view) by its object name.
    // The window's own code reaches them through its form description; the router, the other
    // windows and the tests find them here. A name the window does not have is a programming
    // fault and stops the program with the name.
    template <class T> T *Component(const char *Name) const {
        for (T *component : findChildren<T *>(QString::fromLatin1(Name)))
            if (IsOwnComponent(component))
                return component;
        MissingComponent(Name);
        return nullptr;
    }

signals:
    // The window was closed (the close was not refused).
    void Closed();

protected:
    bool event(QEvent *event) override;
    void setVisible(bool visible) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether Object belongs to this window itself rather than to a dialog it owns.
    bool IsOwnComponent(const QObject *Object) const;
    [[noreturn]] static void MissingComponent(const char *Name);

    bool takeScrollKey(QObject *watched, QEvent *event);
    // The legend is a map drawn at a fixed scale, wider than the left panel, so its captions are cut
    // at the panel's edge: a hover over a legend line shows its caption whole.
    bool showLegendCaption(QObject *watched, QEvent *event);
    // The legend view takes the size of the legend's whole picture inside its scroll area, so that
    // every line of it can be scrolled to, by the bars or the wheel, at any size of the panel.
    void fitLegendPanel();
    void bindComponents();
    void bindActions();
    void linkMenuItem(QAction *item, QAction *action, bool ownCaption);
    static QString fileNamePart(const QString &path);

    std::unique_ptr<Ui::TMainForm> ui;
    TMapView *FMapView = nullptr;
    TMapObj *FFindMapObj = nullptr;
    TMapFind *FFindMapFind = nullptr;
    TMapObj *FMapObj = nullptr;
    TMapFind *FMapFind = nullptr;
    TMapPoint *FMapPoint = nullptr;
    std::array<QLabel *, 4> FStatusPanels{};
    QActionGroup *FInfoModeGroup = nullptr;
    // Counts a layer's objects in the hidden view (0 when its file does not open).
    void CountLayer(int Layer);
    // Layers whose file could not be attached in this opening of the map, or could not be opened for
    // counting while the kit said why: they are neither drawn nor counted.
    std::array<bool, MaxLayers + 1> FLayerFailed{};
    // Layers whose file did not open for counting.
    std::array<bool, MaxLayers + 1> FLayerUncounted{};
    bool FFillingLayerList = false;
    bool FShown = false;

    // Items of the deployment's "[Menus]" setting (made in main_menus.cpp, not in the form).
    QAction *OpenPackageMenuItem = nullptr;
    QAction *OptionsMenuItem = nullptr;
    QAction *ProgramMapContentsMenuItem = nullptr;
    QAction *ToolsGeoCodingWaterMenuItem = nullptr;
};

extern TMainForm *MainForm;
