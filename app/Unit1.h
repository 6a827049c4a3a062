#pragma once

#include "app/bpmncommands.h"
#include "app/lazywindow.h"
#include "app/leveloutput.h"
#include "app/loadcommand.h"
#include "app/modelfiles.h"
#include "app/savewatch.h"
#include "canvas/canvas.h"
#include "database/database.h"
#include "edit/clipboardcommands.h"
#include "edit/editcontext.h"
#include "edit/elementcommands.h"
#include "edit/historyview.h"
#include "edit/interactionstate.h"
#include "edit/levelnavigator.h"
#include "edit/pointercontroller.h"
#include "history/modelhistory.h"
#include "model/state.h"
#include "recovery/recoverykeeper.h"
#include "widgets/canvasscrollbars.h"
#include "widgets/canvasview.h"
#include "widgets/memo.h"
#include "widgets/opendialog.h"

#include <QWidget>

class FindWindow;
class ModelJump;
class OutlineWindow;
class QAction;
class QCheckBox;
class QMenu;
class QPushButton;
class QRubberBand;
class SaveNotice;

// The main window: the column of command buttons, the diagram canvas, the
// pop-up menus of the three element kinds, and the state of the model it
// owns (DiagramState) and of the pointer (InteractionState). The editing
// itself lives in the edit classes; the handlers hand over to them.
class TForm1 : public QWidget, public DiagramState, public InteractionState, private EditorWindow
{
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    platform::Canvas &canvas() { return m_canvas; }
    // The commands the naming and switch dialogs act through.
    ElementCommands &commands() { return m_commands; }
    // The history every change to the model is recorded in.
    ModelHistory &history() { return m_history; }
    // The recovery copy kept of the model while it is unsaved.
    RecoveryKeeper &recovery() { return m_recovery; }

    // Paints CurrentLevel in the given mode.
    void DrawLevel(DrawMode mode);
    // At start: offers back a model an editor that ended abnormally kept.
    void offerRecovery();
    // At start, after the offer: the model named on the command line, as
    // "Load" would load it; a failure is shown and the editor goes on.
    void openAtStart(const QString &model);

    // Controls, in the order of the form.
    platform::CanvasView *MainImage; // the diagram canvas
    platform::CanvasScrollBars *m_scrollBars; // over the shown part of MainImage
    QPushButton *Button1;            // "New Process"
    QPushButton *Button2;            // "New Object"
    QPushButton *Button3;            // "Upper Level"
    QCheckBox *CheckBox1;            // "Set Arches"
    QPushButton *Button9;            // "Save"
    QPushButton *LoadButton;         // "Load"
    QPushButton *Button8;            // "New Switch"
    QPushButton *Button10;           // "Show DB Model"
    platform::Memo *Memo1;           // hidden; the outline of the designed tables
    platform::OpenDialog OpenDialog1;
    // Word of another editor's save of the open model: a window of its own.
    SaveNotice *Notice;
    // The one model database connection and query, shared by save, load and
    // the table designer.
    platform::Connection ADOConnection1;
    platform::Query ADOQuery1{ADOConnection1};
    platform::DataSource DataSource1{&ADOQuery1};

    QMenu *PopupProcess;
    QAction *N1;            // "Задать имя"
    QAction *Decompose;     // "Декомпозировать"
    QAction *DeleteProcess; // "Удалить"
    QMenu *PopupObject;
    QAction *N2;           // "Задать имя объекту"
    QAction *CreateTable;  // "Создать таблицу"
    QAction *DeleteObject; // "Удалить"
    QMenu *PopupSwitch;
    QAction *SwitchBlankItem; // empty caption, and choosing it does nothing
    QAction *DeleteSwitch;    // "Удалить"
    // The menu of an arch.
    QMenu *PopupArch;
    QAction *DeleteArch; // "Удалить дугу"
    // The menu of an empty spot of the canvas.
    QMenu *PopupCanvas;
    QAction *UndoChange;  // "Отменить", also Ctrl+Z
    QAction *RedoChange;  // "Повторить", also Ctrl+Y and Ctrl+Shift+Z
    QAction *CopyItems;   // "Копировать", also Ctrl+C: the picked elements
    QAction *CutItems;    // "Вырезать", also Ctrl+X
    QAction *PasteItems;  // "Вставить", also Ctrl+V
    QAction *NewModel;    // "Новая модель", also Ctrl+N
    QAction *SaveModelAs; // "Сохранить как…", also Ctrl+Shift+S
    QMenu *RecentMenu;    // "Недавние модели"
    QAction *OpenServer;  // "Открыть модель на сервере…"
    QAction *ZoomShown;   // "Масштаб: 100 %", greyed: what the view shows
    QAction *ZoomIn;      // "Увеличить", Ctrl++
    QAction *ZoomOut;     // "Уменьшить", Ctrl+-
    QAction *ZoomReset;   // "100 %", Ctrl+0
    QAction *ZoomFit;     // "Вписать"
    QAction *ExportLevel; // "Экспорт уровня…"
    QAction *PrintLevel;  // "Печать…", also Ctrl+P
    QAction *ExportBpmn;  // "Экспорт BPMN…"
    QAction *ImportBpmn;  // "Импорт BPMN…"
    // Keys of the window that no control shows.
    QAction *LoadKey;   // Ctrl+O: "Load"
    QAction *SaveKey;   // Ctrl+S: "Save"
    QAction *DeleteKey; // Delete: "Удалить" of the picked element
    QAction *RenameKey; // F2: the naming dialog of the picked element
    QAction *SelectAllKey; // Ctrl+A: every element of the level shown picked
    QAction *EscapeKey;    // Escape: a pick of several elements ends
    QAction *PasteKey;     // Ctrl+V: a paste at the pointer
    // Finding one's way in the model: windows of their own.
    QAction *ShowOutline;     // "Структура модели…", Ctrl+T
    QAction *FindElements;    // "Найти…", Ctrl+F
    QAction *FindNextKey;     // F3
    QAction *FindPreviousKey; // Shift+F3
    // Made at their first use.
    LazyWindow<OutlineWindow> Outline;
    LazyWindow<FindWindow> Finder;

    // Handlers.
    void FormResize(); // any size change: fits the canvas control, writes the canvas bitmap
    void MainImageMouseDown(platform::MouseButton Button, int X, int Y);
    void MainImageMouseMove(int X, int Y);
    void MainImageMouseUp(platform::MouseButton Button, int X, int Y);
    void Button1Click();       // "New Process"
    void Button2Click();       // "New Object"
    void Button3Click();       // "Upper Level"
    void CheckBox1Click();     // "Set Arches"
    void Button9Click();       // "Save"
    void LoadButtonClick();    // "Load"
    void Button8Click();       // "New Switch"
    void Button10Click();      // "Show DB Model"
    void N1Click();            // "Задать имя"
    void DecomposeClick();     // "Декомпозировать"
    void DeleteProcessClick(); // "Удалить" of a process
    void N2Click();            // "Задать имя объекту"
    void CreateTableClick();   // "Создать таблицу"
    void DeleteObjectClick();  // "Удалить" of an object
    void DeleteSwitchClick();  // "Удалить" of a switch
    void UndoChangeClick();    // "Отменить"
    void RedoChangeClick();    // "Повторить"
    void ExportLevelClick();   // "Экспорт уровня…"
    void PrintLevelClick();    // "Печать…"
    void NewModelClick();      // "Новая модель"
    void SaveModelAsClick();   // "Сохранить как…"
    void OpenServerClick();    // "Открыть модель на сервере…"
    void ZoomInClick();        // "Увеличить"
    void ZoomOutClick();       // "Уменьшить"
    void ZoomResetClick();     // "100 %"
    void ZoomFitClick();       // "Вписать"
    void RecentModelClick(const QString &path);
    void DeleteKeyPress();     // Delete
    void RenameKeyPress();     // F2
    void DeleteArchClick();    // "Удалить дугу"
    void CopyItemsClick();     // "Копировать"
    void CutItemsClick();      // "Вырезать"
    void PasteItemsClick();    // "Вставить" of the menu: where the menu was opened
    void PasteKeyPress();      // Ctrl+V: at the pointer when it is over the canvas
    void SelectAllKeyPress();  // Ctrl+A
    void EscapeKeyPress();     // Escape
    void SavedElsewhere(const StoredRevision &revision); // another editor saved the open model
    void OpenTheirsClick();    // "Открыть их версию" of the notice
    void ShowOutlineClick();   // "Структура модели…"
    void FindElementsClick();  // "Найти…"
    void FindNextKeyPress();   // F3
    void FindPreviousKeyPress(); // Shift+F3

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void createMenus();
    void createFinding();
    void showDialog(QWidget *dialog);
    // Hides the dialogs that act on elements of the model.
    void hideModelDialogs();
    // Another model database took the connection, or none is open now.
    void databaseChanged();
    // The undo and redo items name the steps they would take.
    void showHistory();
    // The level caption, the open file and the modified marker.
    void showTitle();
    void listRecentModels();

    // EditorWindow
    void setLevelCaption(const QString &caption) override;
    bool archMode() const override;
    void openElementMenu(ElementKind kind, bool createTableEnabled, int x, int y) override;
    void openCanvasMenu(int x, int y) override;
    void tellUser(const QString &text) override;
    void elementDeleted(const ElementSlot &slot) override;
    void openArchMenu(int arch, int x, int y) override;
    void showBand(const QRect &canvasRect) override;
    void showCanvasRect(const QRect &canvasRect) override;

    platform::Canvas m_canvas;
    ModelHistory m_history;
    RecoveryKeeper m_recovery;
    EditContext m_context;
    HistoryView m_historyView;
    ElementCommands m_commands;
    LevelNavigator m_navigator;
    PointerController m_pointer;
    ClipboardCommands m_clipboard;
    LoadCommand m_load;
    ModelFiles m_files;
    SaveWatch m_saveWatch{ADOConnection1, [this] { return LoadedRevision; }};
    QString m_levelCaption;
    // The arch whose menu is open, and where the menu of an empty spot was
    // opened, for the commands chosen in them.
    int m_menuArch = -1;
    QPoint m_canvasMenuAt;
    QRubberBand *m_band = nullptr;
    LevelOutput m_output{*this};
    std::unique_ptr<ModelJump> m_jump;
    BpmnCommands m_bpmn{*this, m_files};
};

// Where FormResize writes the canvas bitmap: PROCMODELER_CANVAS_BMP when set,
// else C:\video\Vexil\1.bmp on Windows and ~/video/Vexil/1.bmp elsewhere.
QString canvasExportPath();
