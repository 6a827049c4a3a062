/*
 * Builds the main window of a diagram editor and routes what the user does in it. The constructor
 * makes the canvas view, buttons, pop-up menus and shortcut actions and connects them to small
 * handlers, which pass the work to member objects for commands, navigation, pointer, clipboard,
 * files and output. These objects share one EditContext over the window's model state, canvas and
 * history, and reach back through the EditorWindow overrides to open menus, draw the selection
 * band, set the caption or show a message. History changes come back through showHistory, and a
 * change of model database through databaseChanged. The creation steps run in a fixed order, as
 * later ones use the controls and menus of earlier ones.
 */
#include "app/Unit1.h"

#include "app/findwindow.h"
#include "app/forms.h"
#include "app/modeljump.h"
#include "app/outlinewindow.h"
#include "app/savenotice.h"
#include "app/startmodel.h"
#include "dbdesign/Unit5.h"
#include "dbdesign/Unit6.h"
#include "dbdesign/outline.h"
#include "edit/Unit3.h"
#include "edit/Unit4.h"
#include "edit/Unit7.h"
#include "model/levelcaption.h"
#include "recovery/recoveryoffer.h"
#include "savewindow/Unit2.h"
#include "widgets/fixedborder.h"
#include "widgets/formcontrols.h"
#include "widgets/handler.h"
#include "widgets/seams.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRubberBand>

namespace {

// The menu owns the returned action, so callers keep plain pointers and delete nothing. The object
// name has to be Latin-1; captions may hold any Unicode text.
QAction *makeItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    return a;
}

} // namespace

QString canvasExportPath()
{
    // Read again at each call, so a change of the variable takes effect at the next write. A
    // variable set to an empty string counts as not set and the fixed path is used.
    const QString overridden = qEnvironmentVariable("PROCMODELER_CANVAS_BMP");
    if (!overridden.isEmpty())
        return overridden;
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\video\\Vexil\\1.bmp");
#else
    return QDir::homePath() + QStringLiteral("/video/Vexil/1.bmp");
#endif
}

// Members are built in the order the header declares them, not the order written here: OpenDialog1
// and ADOConnection1 come before m_load, and m_load before m_files, which keeps using it. Keep
// that order when moving declarations. The callbacks handed to m_load and m_files must not run
// before the body has finished, because databaseChanged uses Notice, which is only assigned there.
TForm1::TForm1(QWidget *parent)
    : QWidget(parent), m_history(*this), m_recovery(*this, m_history), m_context{*this, *this, m_canvas, *this, m_history},
      m_historyView(m_context), m_commands(m_context), m_navigator(m_context),
      m_pointer(m_context), m_clipboard(m_context, m_commands), m_load(m_context, OpenDialog1, ADOConnection1, [this] { hideModelDialogs(); },
          [this] { databaseChanged(); }),
      m_files(m_context, ADOConnection1, m_load,
          {[] { Form2->Button1Click(); }, [this] { hideModelDialogs(); }, [this] { databaseChanged(); }})
{
    // The stored layout of the form; its caption is replaced below.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
        | Qt::WindowCloseButtonHint);
    setUpWindow(this, "Form1", QStringLiteral("Form1"), {111, 174}, {882, 475});
    m_history.setObserver(m_historyView);
    connect(&m_recovery, &RecoveryKeeper::failed, this, [this](const QString &message) { tellUser(message); });
    new platform::FixedBorder(this);
    // These three calls depend on each other: createFinding needs MainImage for the ModelJump and
    // adds its items to the PopupCanvas that createMenus made.
    createControls();
    createMenus();
    createFinding();
    Notice = new SaveNotice(this);
    // This signal carries an argument, so it is connected by hand and the handler is wrapped in
    // runHandler; connectHandler serves the handlers that need nothing from the signal.
    connect(&m_saveWatch, &SaveWatch::savedElsewhere, this, [this](const StoredRevision &revision) {
        platform::runHandler([&] { SavedElsewhere(revision); });
    });
    platform::connectHandler(Notice, &SaveNotice::openTheirsClicked, this, [this] { OpenTheirsClick(); });
    // Only the text of the query is set here; the constructor does not open it.
    ADOQuery1.SQL = QStringList{QStringLiteral("show tables")};

    platform::PrepareCanvas(m_canvas);
    setLevelCaption(RootLevelCaption());
    // RootLevel owns the top level, while CurrentLevel is a plain pointer into the tree. Whoever
    // replaces RootLevel must point CurrentLevel at a living level again.
    RootLevel = NewLevel(nullptr, QString());
    CurrentLevel = RootLevel.get();
    TableCount = 0;
}

TForm1::~TForm1()
{
    // The history ends after the members that show it (the recovery keeper
    // among them) and tells of its end; nobody is left to hear it.
    m_history.disconnect(this);
    // They work through the members above, which go first.
    Outline.destroy();
    Finder.destroy();
}

void TForm1::createControls()
{
    MainImage = new platform::CanvasView(m_canvas, this);
    MainImage->setObjectName(QStringLiteral("MainImage"));
    // The size is only a start value. The position stays, and FormResize sets the real size from
    // the window's frame.
    MainImage->setGeometry(104, 0, 1000, 1000);
    m_scrollBars = new platform::CanvasScrollBars(*MainImage, this);

    Button1 = placed(new QPushButton(QStringLiteral("New Process"), this), "Button1", {8, 8, 73, 25});
    Button2 = placed(new QPushButton(QStringLiteral("New Object"), this), "Button2", {8, 40, 73, 25});
    Button3 = placed(new QPushButton(QStringLiteral("Upper Level"), this), "Button3", {8, 72, 75, 25});
    CheckBox1 = placed(new QCheckBox(QStringLiteral("Set Arches"), this), "CheckBox1", {8, 104, 81, 17});
    Button9 = placed(new QPushButton(QStringLiteral("Save"), this), "Button9", {8, 136, 75, 25});
    LoadButton = placed(new QPushButton(QStringLiteral("Load"), this), "LoadButton", {8, 168, 75, 25});
    Button8 = placed(new QPushButton(QStringLiteral("New Switch"), this), "Button8", {8, 200, 75, 25});
    Button10 = placed(new QPushButton(QStringLiteral("Show DB Model"), this), "Button10", {8, 232, 89, 25});
    Memo1 = placed(new platform::Memo(QStringLiteral("Memo1"), this), "Memo1", {8, 264, 73, 65});
    Memo1->hide();

    // Each call puts its second control right after its first, so the calls have to stay in chain
    // order. LoadButton comes last, although it stands above Button8 in the column; the hidden
    // Memo1 is passed over when tabbing.
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, CheckBox1);
    setTabOrder(CheckBox1, Button9);
    setTabOrder(Button9, Button8);
    setTabOrder(Button8, Button10);
    setTabOrder(Button10, Memo1);
    setTabOrder(Memo1, LoadButton);

    using platform::connectHandler;
    // The three mouse signals bring canvas coordinates along, so they too go through runHandler by
    // hand.
    connect(MainImage, &platform::CanvasView::mouseDown, this,
        [this](platform::MouseButton b, int x, int y) { platform::runHandler([&] { MainImageMouseDown(b, x, y); }); });
    connect(MainImage, &platform::CanvasView::mouseMove, this,
        [this](int x, int y) { platform::runHandler([&] { MainImageMouseMove(x, y); }); });
    connect(MainImage, &platform::CanvasView::mouseUp, this,
        [this](platform::MouseButton b, int x, int y) { platform::runHandler([&] { MainImageMouseUp(b, x, y); }); });
    connectHandler(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectHandler(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connectHandler(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    // The clicked signal comes from the user only. Code that calls setChecked would change what
    // archMode returns without archModeChanged being run.
    connectHandler(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connectHandler(Button9, &QPushButton::clicked, this, [this] { Button9Click(); });
    connectHandler(LoadButton, &QPushButton::clicked, this, [this] { LoadButtonClick(); });
    connectHandler(Button8, &QPushButton::clicked, this, [this] { Button8Click(); });
    connectHandler(Button10, &QPushButton::clicked, this, [this] { Button10Click(); });
}

void TForm1::createMenus()
{
    using platform::connectHandler;
    PopupProcess = new QMenu(this);
    PopupProcess->setObjectName(QStringLiteral("PopupProcess"));
    N1 = makeItem(PopupProcess, "N1", QStringLiteral("Задать имя"));
    Decompose = makeItem(PopupProcess, "Decompose", QStringLiteral("Декомпозировать"));
    DeleteProcess = makeItem(PopupProcess, "DeleteProcess", QStringLiteral("Удалить"));

    PopupObject = new QMenu(this);
    PopupObject->setObjectName(QStringLiteral("PopupObject"));
    N2 = makeItem(PopupObject, "N2", QStringLiteral("Задать имя объекту"));
    CreateTable = makeItem(PopupObject, "CreateTable", QStringLiteral("Создать таблицу"));
    DeleteObject = makeItem(PopupObject, "DeleteObject", QStringLiteral("Удалить"));

    PopupSwitch = new QMenu(this);
    PopupSwitch->setObjectName(QStringLiteral("PopupSwitch"));
    SwitchBlankItem = makeItem(PopupSwitch, "SwitchBlankItem", QString()); // has no handler
    DeleteSwitch = makeItem(PopupSwitch, "DeleteSwitch", QStringLiteral("Удалить"));

    PopupArch = new QMenu(this);
    PopupArch->setObjectName(QStringLiteral("PopupArch"));
    DeleteArch = makeItem(PopupArch, "DeleteArch", QStringLiteral("Удалить дугу"));

    PopupCanvas = new QMenu(this);
    PopupCanvas->setObjectName(QStringLiteral("PopupCanvas"));
    // Undo and redo start without a caption; the showHistory call further down fills both in
    // before the menu can open.
    UndoChange = makeItem(PopupCanvas, "UndoChange", QString());
    UndoChange->setShortcut(QKeySequence::Undo);
    RedoChange = makeItem(PopupCanvas, "RedoChange", QString());
    RedoChange->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    PopupCanvas->addSeparator();
    CopyItems = makeItem(PopupCanvas, "CopyItems", QStringLiteral("Копировать"));
    CopyItems->setShortcut(QKeySequence::Copy);
    CutItems = makeItem(PopupCanvas, "CutItems", QStringLiteral("Вырезать"));
    CutItems->setShortcut(QKeySequence::Cut);
    PasteItems = makeItem(PopupCanvas, "PasteItems", QStringLiteral("Вставить"));
    // The key pastes at the pointer, the item where the menu opened.
    PasteItems->setShortcut(QKeySequence::Paste);
    // Two actions with the same key active in one window are ambiguous to Qt, which then triggers
    // neither. This narrow context, and leaving PasteItems out of addActions below, keep Ctrl+V in
    // the window for PasteKey alone while the menu still shows the key.
    PasteItems->setShortcutContext(Qt::WidgetShortcut);
    PopupCanvas->addSeparator();
    NewModel = makeItem(PopupCanvas, "NewModel", QStringLiteral("Новая модель"));
    NewModel->setShortcut(QKeySequence::New);
    SaveModelAs = makeItem(PopupCanvas, "SaveModelAs", QStringLiteral("Сохранить как…"));
    SaveModelAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    // The submenu stays empty here; listRecentModels fills it each time the canvas menu opens.
    RecentMenu = PopupCanvas->addMenu(QStringLiteral("Недавние модели"));
    RecentMenu->setObjectName(QStringLiteral("RecentModels"));
    RecentMenu->menuAction()->setObjectName(QStringLiteral("RecentModelsItem"));
    RecentMenu->setToolTipsVisible(true);
    OpenServer = makeItem(PopupCanvas, "OpenServer", QStringLiteral("Открыть модель на сервере…"));
    PopupCanvas->addSeparator();
    ZoomShown = makeItem(PopupCanvas, "ZoomShown", QString());
    // Serves as a label inside the menu, so it is disabled and has no handler. openCanvasMenu
    // writes the current zoom into it.
    ZoomShown->setEnabled(false);
    ZoomIn = makeItem(PopupCanvas, "ZoomIn", QStringLiteral("Увеличить"));
    // Ctrl+= is added because on many keyboards plus is Shift+=, and the zoom should work without
    // Shift.
    ZoomIn->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    ZoomOut = makeItem(PopupCanvas, "ZoomOut", QStringLiteral("Уменьшить"));
    ZoomOut->setShortcut(QKeySequence::ZoomOut);
    ZoomReset = makeItem(PopupCanvas, "ZoomReset", QStringLiteral("100 %"));
    ZoomReset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    ZoomFit = makeItem(PopupCanvas, "ZoomFit", QStringLiteral("Вписать"));
    PopupCanvas->addSeparator();
    ExportLevel = makeItem(PopupCanvas, "ExportLevel", QStringLiteral("Экспорт уровня…"));
    PrintLevel = makeItem(PopupCanvas, "PrintLevel", QStringLiteral("Печать…"));
    PrintLevel->setShortcut(QKeySequence::Print);
    ExportBpmn = makeItem(PopupCanvas, "ExportBpmn", QStringLiteral("Экспорт BPMN…"));
    ImportBpmn = makeItem(PopupCanvas, "ImportBpmn", QStringLiteral("Импорт BPMN…"));
    platform::connectHandler(ExportBpmn, &QAction::triggered, this, [this] { m_bpmn.exportModel(this); });
    platform::connectHandler(ImportBpmn, &QAction::triggered, this, [this] { m_bpmn.importModel(this); });
    // Makes an action that belongs to the window but sits in no menu. Its shortcut works only
    // after the action is added to a widget, so a new key must also join the addActions list
    // below, and needs a handler of its own.
    auto key = [this](const char *name, const QKeySequence &sequence) {
        QAction *a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(sequence);
        return a;
    };
    LoadKey = key("LoadKey", QKeySequence::Open);
    SaveKey = key("SaveKey", QKeySequence::Save);
    DeleteKey = key("DeleteKey", QKeySequence(Qt::Key_Delete));
    RenameKey = key("RenameKey", QKeySequence(Qt::Key_F2));
    SelectAllKey = key("SelectAllKey", QKeySequence::SelectAll);
    EscapeKey = key("EscapeKey", QKeySequence(Qt::Key_Escape));
    PasteKey = key("PasteKey", QKeySequence::Paste);
    // The shortcuts work while the menu is closed, too.
    addActions({UndoChange, RedoChange, CopyItems, CutItems, NewModel, SaveModelAs, ZoomIn, ZoomOut, ZoomReset,
        PrintLevel, LoadKey, SaveKey, DeleteKey, RenameKey, SelectAllKey, EscapeKey, PasteKey});
    // Must come after both items exist, since it sets their texts. The signal only reports later
    // changes, so the first state is set by this direct call.
    showHistory();
    connect(&m_history, &ModelHistory::changed, this, [this] { showHistory(); });

    connectHandler(UndoChange, &QAction::triggered, this, [this] { UndoChangeClick(); });
    connectHandler(RedoChange, &QAction::triggered, this, [this] { RedoChangeClick(); });

    connectHandler(NewModel, &QAction::triggered, this, [this] { NewModelClick(); });
    connectHandler(SaveModelAs, &QAction::triggered, this, [this] { SaveModelAsClick(); });
    connectHandler(OpenServer, &QAction::triggered, this, [this] { OpenServerClick(); });
    connectHandler(ZoomIn, &QAction::triggered, this, [this] { ZoomInClick(); });
    connectHandler(ZoomOut, &QAction::triggered, this, [this] { ZoomOutClick(); });
    connectHandler(ZoomReset, &QAction::triggered, this, [this] { ZoomResetClick(); });
    connectHandler(ZoomFit, &QAction::triggered, this, [this] { ZoomFitClick(); });
    // LoadKey and SaveKey run the very handlers of the buttons, so a change to either handler
    // applies to the key as well.
    connectHandler(LoadKey, &QAction::triggered, this, [this] { LoadButtonClick(); });
    connectHandler(SaveKey, &QAction::triggered, this, [this] { Button9Click(); });
    connectHandler(DeleteKey, &QAction::triggered, this, [this] { DeleteKeyPress(); });
    connectHandler(RenameKey, &QAction::triggered, this, [this] { RenameKeyPress(); });
    connectHandler(SelectAllKey, &QAction::triggered, this, [this] { SelectAllKeyPress(); });
    connectHandler(EscapeKey, &QAction::triggered, this, [this] { EscapeKeyPress(); });
    connectHandler(PasteKey, &QAction::triggered, this, [this] { PasteKeyPress(); });
    connectHandler(CopyItems, &QAction::triggered, this, [this] { CopyItemsClick(); });
    connectHandler(CutItems, &QAction::triggered, this, [this] { CutItemsClick(); });
    connectHandler(PasteItems, &QAction::triggered, this, [this] { PasteItemsClick(); });
    connectHandler(DeleteArch, &QAction::triggered, this, [this] { DeleteArchClick(); });
    connectHandler(ExportLevel, &QAction::triggered, this, [this] { ExportLevelClick(); });
    connectHandler(PrintLevel, &QAction::triggered, this, [this] { PrintLevelClick(); });
    connectHandler(N1, &QAction::triggered, this, [this] { N1Click(); });
    connectHandler(Decompose, &QAction::triggered, this, [this] { DecomposeClick(); });
    connectHandler(DeleteProcess, &QAction::triggered, this, [this] { DeleteProcessClick(); });
    connectHandler(N2, &QAction::triggered, this, [this] { N2Click(); });
    connectHandler(CreateTable, &QAction::triggered, this, [this] { CreateTableClick(); });
    connectHandler(DeleteObject, &QAction::triggered, this, [this] { DeleteObjectClick(); });
    connectHandler(DeleteSwitch, &QAction::triggered, this, [this] { DeleteSwitchClick(); });
}

void TForm1::createFinding()
{
    using platform::connectHandler;
    // Both window factories below dereference m_jump when they run, so it has to exist before
    // either window is first used.
    m_jump = std::make_unique<ModelJump>(m_context, *MainImage);
    Outline.makeWith([this] { return new OutlineWindow(*m_jump, this); });
    Finder.makeWith([this] { return new FindWindow(*m_jump, this); });
    PopupCanvas->addSeparator();
    ShowOutline = makeItem(PopupCanvas, "ShowOutline", QStringLiteral("Структура модели…"));
    ShowOutline->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    FindElements = makeItem(PopupCanvas, "FindElements", QStringLiteral("Найти…"));
    FindElements->setShortcut(QKeySequence::Find);
    FindNextKey = new QAction(this);
    FindNextKey->setObjectName(QStringLiteral("FindNextKey"));
    FindNextKey->setShortcut(QKeySequence(Qt::Key_F3));
    FindPreviousKey = new QAction(this);
    FindPreviousKey->setObjectName(QStringLiteral("FindPreviousKey"));
    FindPreviousKey->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    addActions({ShowOutline, FindElements, FindNextKey, FindPreviousKey});
    connectHandler(ShowOutline, &QAction::triggered, this, [this] { ShowOutlineClick(); });
    connectHandler(FindElements, &QAction::triggered, this, [this] { FindElementsClick(); });
    connectHandler(FindNextKey, &QAction::triggered, this, [this] { FindNextKeyPress(); });
    connectHandler(FindPreviousKey, &QAction::triggered, this, [this] { FindPreviousKeyPress(); });
}

// Using the arrow makes the window when it is first needed. Code that only wants to update an
// existing window asks made() instead and skips a null result, as setLevelCaption does.
void TForm1::ShowOutlineClick()
{
    Outline->open();
}

void TForm1::FindElementsClick()
{
    Finder->open();
}

void TForm1::FindNextKeyPress()
{
    Finder->next();
}

void TForm1::FindPreviousKeyPress()
{
    Finder->previous();
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    platform::runHandler([this] { FormResize(); });
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Closing the main window ends the program, once unsaved changes are
    // saved or given up; a cancelled or failed save keeps it open.
    event->ignore();
    platform::runHandler([&] {
        if (m_files.keepChanges(this)) {
            event->accept();
            // Qt quits by itself only when the last window is closed, so another window still open
            // could keep the program running without this call.
            QCoreApplication::quit();
        }
    });
}

// The view starts at x = 104, and 110 is taken off the outer width: a frame 882 wide gives a view
// 772 wide. The height is that of the whole frame, title bar included, so the view can reach below
// the visible area. The scroll bars are therefore placed after the resize, over the part that
// shows.
void TForm1::FormResize()
{
    const QRect outer = frameGeometry();
    MainImage->resize(outer.width() - 110, outer.height());
    m_scrollBars->place();
    // Writes the drawing held in m_canvas, not a picture of the view, and does so at each size
    // change, so dragging the window border can write the file many times.
    m_canvas.SaveToFile(canvasExportPath());
}

void TForm1::DrawLevel(DrawMode mode)
{
    m_context.drawLevel(mode);
}

void TForm1::setLevelCaption(const QString &caption)
{
    // Kept apart from the title so that showTitle can rebuild the whole text when only the file
    // name has changed.
    m_levelCaption = caption;
    showTitle();
    // An outline not made yet shows the level it is made on.
    if (OutlineWindow *outline = Outline.made())
        outline->levelShown();
}

// With the level caption "Main" and the file name "a.db" the title is set to "Main — a.db[*]";
// with no name it is "Main[*]", without the dash. The "[*]" must stay, as it is where the
// setWindowModified call in showHistory takes effect.
void TForm1::showTitle()
{
    const QString shown = m_files.shownName();
    const QString name = shown.isEmpty() ? QString() : QStringLiteral(" — ") + shown;
    // The platform shows the modified marker in place of "[*]".
    setWindowTitle(m_levelCaption + name + QStringLiteral("[*]"));
}

void TForm1::databaseChanged()
{
    // A designer not made yet has no design to end.
    if (TForm5 *designer = Form5.made())
        designer->endDesign();
    // Passes on what m_files holds at this moment, so the callback should run after m_files knows
    // the new location. showHistory sends both values again at each history change.
    m_recovery.setOrigin(m_files.originLocation(), m_files.originRevision());
    // The word was of the model that was open.
    Notice->hide();
    m_saveWatch.rewatch();
    showTitle();
}

void TForm1::offerRecovery()
{
    platform::runHandler([this] {
        // An empty result means there is nothing to restore, and the model stays as it is.
        if (std::optional<RestoredModel> restored = OfferRecovery(this))
            m_files.restore(*restored, m_recovery);
    });
}

void TForm1::openAtStart(const QString &model)
{
    platform::runHandler([&] { OpenStartModel(this, m_files, m_load, model); });
}

void TForm1::listRecentModels()
{
    // Clearing deletes the old actions, which the menu owns, and their connections with them, so
    // repeated calls do not pile up handlers.
    RecentMenu->clear();
    const QStringList files = m_files.recent().files();
    for (const QString &file : files) {
        QAction *a = RecentMenu->addAction(QFileInfo(file).fileName());
        // Items show just the file name, so two models of the same name in different folders look
        // alike; the full path in the tooltip tells them apart.
        a->setToolTip(QDir::toNativeSeparators(file));
        // The path is captured by value, because the list it comes from is gone when the item is
        // chosen.
        platform::connectHandler(a, &QAction::triggered, this, [this, file] { RecentModelClick(file); });
    }
    RecentMenu->menuAction()->setEnabled(!files.isEmpty());
}

void TForm1::showHistory()
{
    const QUndoStack &steps = m_history.stack();
    // Joins a command and a step name: "Отменить" with the step "Move" gives "Отменить: Move", and
    // with an empty step just "Отменить".
    auto name = [](const QString &command, const QString &step) {
        return step.isEmpty() ? command : command + QStringLiteral(": ") + step;
    };
    UndoChange->setText(name(QStringLiteral("Отменить"), steps.canUndo() ? steps.undoText() : QString()));
    // The state is asked of m_history but the text comes from its stack, so the two need not
    // agree: if the history allows an undo while the stack has none, the item is enabled without a
    // step name.
    UndoChange->setEnabled(m_history.canUndo());
    RedoChange->setText(name(QStringLiteral("Повторить"), steps.canRedo() ? steps.redoText() : QString()));
    RedoChange->setEnabled(steps.canRedo());
    setWindowModified(m_history.modified());
    // A save has just moved the revision on, or a load brought another;
    // the location is the server's too, or a restored copy would forget it.
    m_recovery.setOrigin(m_files.originLocation(), m_files.originRevision());
}

// Reads the check box itself, so there is no second copy of the mode to keep in step.
bool TForm1::archMode() const
{
    return CheckBox1->isChecked();
}

void TForm1::openElementMenu(ElementKind kind, bool createTableEnabled, int X, int Y)
{
    // The switch menu is the fallback for a kind that is neither Object nor Process.
    // createTableEnabled matters for objects only.
    QMenu *menu = PopupSwitch;
    if (kind == Object) {
        CreateTable->setEnabled(createTableEnabled);
        menu = PopupObject;
    } else if (kind == Process) {
        menu = PopupProcess;
    }
    // The point the menus have always opened at: the canvas point moved by
    // the classic frame and title bar.
    const QPoint shown = MainImage->viewPoint(QPoint(X, Y));
    // With the window at (111, 174), the view at (104, 0) and a view point of (50, 60), the menu
    // opens at x = 111 + 104 + 50 + 5 = 270 and y = 174 + 0 + 60 + 23 = 257. The other two menus
    // use mapToGlobal instead.
    const QPoint at(pos().x() + MainImage->x() + shown.x() + 5, pos().y() + MainImage->y() + shown.y() + 23);
    // The press has just changed the selection: show it while the menu is open.
    MainImage->syncCanvas();
    platform::seams().popupMenu(menu, at);
}

void TForm1::openCanvasMenu(int X, int Y)
{
    // A load or a save since the last time may have changed the list, and a
    // greyed item would never open to show the change.
    listRecentModels();
    ZoomShown->setText(QStringLiteral("Масштаб: %1 %").arg(MainImage->zoom()));
    // Stored in canvas coordinates, before the menu opens, because PasteItemsClick reads it as
    // soon as the item is chosen.
    m_canvasMenuAt = QPoint(X, Y);
    // Where the canvas point is on the screen.
    platform::seams().popupMenu(PopupCanvas, MainImage->mapToGlobal(MainImage->viewPoint(QPoint(X, Y))));
}

void TForm1::tellUser(const QString &text)
{
    platform::seams().messageBox(text);
}

void TForm1::showDialog(QWidget *dialog)
{
    // Modeless: an open one is brought to the front rather than left behind.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void TForm1::MainImageMouseDown(platform::MouseButton Button, int X, int Y)
{
    // The mouseDown signal carries no modifier keys, so those of the press are fetched from the
    // view.
    m_pointer.press(Button, X, Y, MainImage->pressModifiers());
}

void TForm1::MainImageMouseMove(int X, int Y)
{
    m_pointer.move(X, Y);
}

// The button is dropped, so m_pointer cannot tell which one was released.
void TForm1::MainImageMouseUp(platform::MouseButton, int X, int Y)
{
    m_pointer.release(X, Y);
}

void TForm1::Button1Click()
{
    m_commands.newProcess();
}

void TForm1::Button2Click()
{
    m_commands.newObject();
}

void TForm1::Button3Click()
{
    m_navigator.upperLevel();
}

void TForm1::CheckBox1Click()
{
    m_pointer.archModeChanged(CheckBox1->isChecked());
}

void TForm1::Button8Click()
{
    // The dialog is modeless; its "OK" makes the switch.
    showDialog(Form7);
}

// Does not check the kind of the element: SelectedSlot has to name a process already. The process
// menu and RenameKeyPress are the ways in.
void TForm1::N1Click()
{
    showDialog(Form3);
    Form3->openFor(SelectedSlot);
}

void TForm1::DecomposeClick()
{
    m_navigator.decompose();
}

void TForm1::DeleteProcessClick()
{
    m_commands.deleteProcess();
}

// The counterpart of N1Click for objects, with the same condition on SelectedSlot.
void TForm1::N2Click()
{
    showDialog(Form4);
    Form4->openFor(SelectedSlot);
}

void TForm1::DeleteObjectClick()
{
    m_commands.deleteObject();
}

void TForm1::DeleteSwitchClick()
{
    m_commands.deleteSwitch();
}

// The menu items are not refreshed here; that is left to the changed signal of the history, which
// runs showHistory.
void TForm1::UndoChangeClick()
{
    m_history.undo();
}

void TForm1::RedoChangeClick()
{
    m_history.redo();
}

void TForm1::ExportLevelClick()
{
    m_output.exportLevel(this);
}

void TForm1::PrintLevelClick()
{
    m_output.printLevel(this);
}

void TForm1::Button9Click()
{
    m_files.save(this);
}

void TForm1::LoadButtonClick()
{
    m_files.load(this);
}

void TForm1::NewModelClick()
{
    m_files.newModel(this);
}

void TForm1::SaveModelAsClick()
{
    m_files.saveAs(this);
}

void TForm1::OpenServerClick()
{
    m_files.openServer(this);
}

void TForm1::ZoomInClick()
{
    MainImage->zoomIn();
}

void TForm1::ZoomOutClick()
{
    MainImage->zoomOut();
}

void TForm1::ZoomResetClick()
{
    MainImage->setZoom(100);
}

void TForm1::ZoomFitClick()
{
    MainImage->zoomToFit();
}

void TForm1::RecentModelClick(const QString &path)
{
    m_files.openRecent(this, path);
}

// The notice is hidden again by databaseChanged, as it speaks only of the model open at the time.
void TForm1::SavedElsewhere(const StoredRevision &revision)
{
    Notice->tell(revision);
}

void TForm1::OpenTheirsClick()
{
    // Uses the same way in as a model named at the start, but with the location of the open model,
    // so the stored state is loaded from there.
    OpenStartModel(this, m_files, m_load, m_files.openLocation());
}

void TForm1::DeleteKeyPress()
{
    m_commands.deleteShownPick();
}

// Does nothing when no element is picked or the pick is neither a process nor an object, since
// switches have no naming dialog. N1Click and N2Click work on SelectedSlot, so this relies on
// takeShownPick leaving the picked element selected.
void TForm1::RenameKeyPress()
{
    // The dialogs are the window's own, as their menu items open them.
    if (const body *e = m_commands.takeShownPick(); e && e->Kind == Process)
        N1Click();
    else if (e && e->Kind == Object)
        N2Click();
}

// Covers the two naming dialogs, which are opened for a slot of the model. The table designer is
// ended separately in databaseChanged, and Form7 is opened without a slot.
void TForm1::hideModelDialogs()
{
    // A dialog not made yet is not open.
    if (TForm3 *dialog = Form3.made())
        dialog->hide();
    if (TForm4 *dialog = Form4.made())
        dialog->hide();
}

// Each window already made is told, visible or not, and has to compare the slot with its own. A
// new window that keeps a slot needs a call here too, or it could go on acting on a deleted
// element.
void TForm1::elementDeleted(const ElementSlot &slot)
{
    // Only a dialog that was made can be open for the element.
    if (TForm3 *dialog = Form3.made())
        dialog->elementDeleted(slot);
    if (TForm4 *dialog = Form4.made())
        dialog->elementDeleted(slot);
    if (TForm5 *designer = Form5.made())
        designer->elementDeleted(slot);
}

// Form5 shows itself for the current selection, so showDialog is not used. openElementMenu decides
// beforehand whether the item can be chosen.
void TForm1::CreateTableClick()
{
    Form5->openForSelected();
}

void TForm1::Button10Click()
{
    Memo1->appendLines(DesignOutline(*this));
    showDialog(Form6);
    // Called at each click and not just once when the window is made, so the work in FormCreate
    // must bear being repeated.
    Form6->FormCreate();
}

void TForm1::openArchMenu(int arch, int X, int Y)
{
    // DeleteArchClick reads this index while the menu is open. That works only if popupMenu
    // returns after the chosen item's handler has run; a call that returned at once would leave
    // the handler with -1, which stands for no arch.
    m_menuArch = arch;
    platform::seams().popupMenu(PopupArch, MainImage->mapToGlobal(MainImage->viewPoint(QPoint(X, Y))));
    m_menuArch = -1;
}

void TForm1::showBand(const QRect &canvasRect)
{
    // Made at first use as a child of the view, which therefore owns it and gives it view
    // coordinates.
    if (!m_band)
        m_band = new QRubberBand(QRubberBand::Rectangle, MainImage);
    // An empty rectangle is how a caller takes the band away.
    if (canvasRect.isEmpty()) {
        m_band->hide();
        return;
    }
    // QRect's bottomRight is the last pixel inside, so the corner just past it is mapped and one
    // pixel taken off again. For a 30 by 40 rectangle at (10, 20), if viewPoint doubles
    // coordinates, (40, 60) becomes (80, 120) and then (79, 119), giving the full 60 by 80 from
    // (20, 40). Mapping (39, 59) directly would end at (78, 118), a pixel short each way.
    m_band->setGeometry(QRect(MainImage->viewPoint(canvasRect.topLeft()),
        MainImage->viewPoint(canvasRect.bottomRight() + QPoint(1, 1)) - QPoint(1, 1)));
    m_band->show();
}

void TForm1::showCanvasRect(const QRect &canvasRect)
{
    MainImage->scrollIntoView(canvasRect);
}

void TForm1::DeleteArchClick()
{
    m_commands.deleteArch(m_menuArch);
}

void TForm1::CopyItemsClick()
{
    m_clipboard.copy();
}

void TForm1::CutItemsClick()
{
    m_clipboard.cut();
}

// Uses the point remembered by openCanvasMenu, because by now the pointer is on the menu item and
// no longer where the user right-clicked.
void TForm1::PasteItemsClick()
{
    m_clipboard.paste(m_canvasMenuAt);
}

void TForm1::PasteKeyPress()
{
    m_clipboard.paste(MainImage->pointerOnCanvas());
}

void TForm1::SelectAllKeyPress()
{
    m_commands.selectAll();
}

void TForm1::EscapeKeyPress()
{
    m_commands.endGroup();
}
