// The players' comforts in the main window (see comforts.h). Everything the
// hardware model runs goes through Drive_Frame, which the Nes_Session calls
// in place of its plain frame: pads, rewind, fast-forward and movies share
// one place, so a frame is never run twice by two of them.
#include "ui/comforts.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QStackedWidget>
#include <QStatusTipEvent>
#include <QWindow>

#include <algorithm>
#include <fstream>

#include "cartridge/open_rom.h"
#include "files/recent_files.h"
#include "files/rom_file.h"
#include "input/sdl_controllers.h"
#include "machine/machine_state.h"
#include "nes/console.h"
#include "nes/palette.h"
#include "nes/state_file.h"
#include "settings/ini_file.h"
#include "ui/input_dialog.h"
#include "ui/keyboard.h"
#include "ui/main_window.h"
#include "ui/nes_session.h"
#include "ui/nes_settings.h"
#include "ui/nes_view.h"
#include "ui/sound_link.h"
#include "video/screens.h"

namespace {

// Virtual-key codes of the held keys (ui/keyboard.h's numbering).
constexpr int Vk_Backspace = 0x08, Vk_Tab = 0x09;

bool Is_Cartridge_Name(const QString& path) {
    return path.endsWith(QLatin1String(".nes"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
}

// The first cartridge file among dropped URLs, "" when none.
QString Dropped_Cartridge(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && Is_Cartridge_Name(url.toLocalFile())) return url.toLocalFile();
    return {};
}

void Save_Option(const char* key, bool on) { Write_Setting("Comforts", key, on ? "1" : "0"); }
bool Read_Option(const char* key, bool fallback) {
    const std::string value = Read_Setting("Comforts", key);
    return value.empty() ? fallback : value == "1";
}

}  // namespace

Comforts::Comforts(Emu* window, input::Controller_Backend* controllers) : QObject(window), Window(window) {
    if (!controllers) {
        Sdl = std::make_unique<input::Sdl_Controllers>();
        controllers = Sdl.get();  // without SDL it simply has no controllers
    }
    Pad = std::make_unique<input::Pad_Input>(controllers);
    Pad->Set_Mapping(input::Load_Mapping());

    Window->Nes->Frame_Driver = [this] { Drive_Frame(); };
    // Taken once, by the showing of the frame just run; a debugger step after it shows the console's own.
    Window->Nes->Shown_Picture = [this]() -> const uint16_t* {
        if (!Ahead_Shown) return nullptr;
        Ahead_Shown = false;
        return Ahead.Picture();
    };
    // Fast-forward skips the frame timer; the sound of the shown frames still plays.
    Pace = Window->Nes->Pace_Frame;
    Window->Nes->Pace_Frame = [this] {
        if (!Fast_Forward_Held && !Paced_Already && Pace) Pace();
    };

    Window->setAcceptDrops(true);
    Window->installEventFilter(this);
    for (QAction* title : Window->menuBar()->actions())
        if (title->menu()) title->menu()->installEventFilter(this);
    Window->windowHandle()->installEventFilter(this);
    Build_Menus();
    // Another program taking the focus pauses; our own dialogs and viewers do not.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { Focus_Changed(state == Qt::ApplicationActive); });
}

Comforts::~Comforts() {
    if (Recorder.Recording()) {
        std::string error;
        Recorder.Save(error);
    }
    if (Window->Nes) {
        Window->Nes->Frame_Driver = nullptr;
        Window->Nes->Shown_Picture = nullptr;
        Window->Nes->Sound()->Sample_Source = nullptr;
    }
}

// ---- Menus ----------------------------------------------------------------------------

void Comforts::Build_Menus() {
    auto add = [this](QMenu* menu, const QString& caption, const QKeySequence& keys, auto&& command) {
        QAction* a = menu->addAction(caption);
        if (!keys.isEmpty()) a->setShortcut(keys);
        // Also on the window, so the keys work in full screen with the menu bar hidden.
        Window->addAction(a);
        connect(a, &QAction::triggered, this, command, Qt::QueuedConnection);
        return a;
    };
    // A held key shown beside its item; the key itself is watched in eventFilter.
    auto held = [](QMenu* menu, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setEnabled(false);
        return a;
    };

    // File: Recent after Open; states and movies before the separator that precedes ROM Info.
    QMenu* file = Window->Menu_File;
    QAction* after_open = file->actions().value(file->actions().indexOf(Window->Menu_File_Open) + 1);
    Menu_Recent = new QMenu(QStringLiteral("&Recent"), file);
    file->insertMenu(after_open, Menu_Recent);
    connect(Menu_Recent, &QMenu::aboutToShow, this, [this] { Refresh_Recent_Menu(); });
    Menu_Save_State = new QMenu(QStringLiteral("Sa&ve State"), file);
    Menu_Load_State = new QMenu(QStringLiteral("&Load State"), file);
    Menu_Movie = new QMenu(QStringLiteral("&Movie"), file);
    file->insertSeparator(after_open);
    file->insertMenu(after_open, Menu_Save_State);
    file->insertMenu(after_open, Menu_Load_State);
    file->insertMenu(after_open, Menu_Movie);
    for (int slot = 1; slot <= nes::State_Slots; ++slot) {
        const Qt::Key f = Qt::Key(Qt::Key_F1 + slot - 1);
        Save_State_Slot[slot - 1] = add(Menu_Save_State, QStringLiteral("Slot &%1").arg(slot % 10),
                                        QKeySequence(Qt::SHIFT | f), [this, slot] { Save_Slot(slot); });
        Load_State_Slot[slot - 1] = add(Menu_Load_State, QStringLiteral("Slot &%1").arg(slot % 10), QKeySequence(f),
                                        [this, slot] { Load_Slot(slot); });
    }
    Movie_Record_Power = add(Menu_Movie, QStringLiteral("Record from &Power-up..."), {}, [this] {
        const QString path = QFileDialog::getSaveFileName(Window, QStringLiteral("Record Movie"), QString(),
                                                          QStringLiteral("Velnor movies (*.vmv)"));
        if (!path.isEmpty()) Start_Recording(path, true);
    });
    Movie_Record_Here = add(Menu_Movie, QStringLiteral("Record from &Here..."), {}, [this] {
        const QString path = QFileDialog::getSaveFileName(Window, QStringLiteral("Record Movie"), QString(),
                                                          QStringLiteral("Velnor movies (*.vmv)"));
        if (!path.isEmpty()) Start_Recording(path, false);
    });
    Movie_Play = add(Menu_Movie, QStringLiteral("P&lay..."), {}, [this] {
        const QString path = QFileDialog::getOpenFileName(Window, QStringLiteral("Play Movie"), QString(),
                                                          QStringLiteral("Movies (*.vmv *.fm2);;All files (*)"));
        if (!path.isEmpty()) Start_Playback(path);
    });
    Movie_Stop = add(Menu_Movie, QStringLiteral("&Stop"), {}, [this] { Stop_Movie(); });

    // Emulation: shortcuts on the existing Pause and Reset, then the new items.
    Window->Menu_Emu_Pause->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    Window->Menu_Emu_Reset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    Window->addAction(Window->Menu_Emu_Pause);
    Window->addAction(Window->Menu_Emu_Reset);
    // Emulation: the new items after Machine, the classic ones where they were.
    QMenu* emu = Window->Menu_Emu;
    emu->addSeparator();
    Hard_Reset_Item = add(emu, QStringLiteral("&Hard Reset"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
                          [this] { Hard_Reset(); });
    Frame_Advance_Item = add(emu, QStringLiteral("&Frame Advance"), QKeySequence(Qt::CTRL | Qt::Key_F),
                             [this] { Frame_Advance(); });
    Rewind_Item = held(emu, QStringLiteral("Rewind\tBackspace (hold)"));
    Fast_Forward_Item = held(emu, QStringLiteral("Fast-Forward\tTab (hold)"));
    Pause_On_Focus_Loss = emu->addAction(QStringLiteral("Pause When &Inactive"));
    Pause_On_Focus_Loss->setCheckable(true);
    Pause_On_Focus_Loss->setChecked(Read_Option("PauseOnFocusLoss", false));
    connect(Pause_On_Focus_Loss, &QAction::toggled, this, [](bool on) { Save_Option("PauseOnFocusLoss", on); });
    Menu_Run_Ahead = emu->addMenu(QStringLiteral("Run-&Ahead"));
    auto* ahead = new QActionGroup(this);
    for (int frames = 0; frames <= nes::Run_Ahead::Max_Frames; ++frames) {
        QAction* a = Menu_Run_Ahead->addAction(frames == 0   ? QStringLiteral("&Off")
                                               : frames == 1 ? QStringLiteral("&1 Frame")
                                                             : QStringLiteral("&%1 Frames").arg(frames));
        a->setCheckable(true);
        ahead->addAction(a);
        Run_Ahead_Item[frames] = a;
        connect(a, &QAction::triggered, this, [this, frames] { Set_Run_Ahead(frames); });
    }
    bool number = false;
    const int saved = QString::fromStdString(Read_Setting("Comforts", "RunAhead")).toInt(&number);
    Ahead_Frames = number ? std::clamp(saved, 0, nes::Run_Ahead::Max_Frames) : 0;
    Run_Ahead_Item[Ahead_Frames]->setChecked(true);

    // View: after the hardware model's picture items.
    QMenu* view = Window->menu_Visualizar;
    view->addSeparator();
    Full_Screen_Item = add(view, QStringLiteral("&Full Screen"), QKeySequence(Qt::Key_F11), [this] {
        Toggle_Full_Screen();
    });
    Full_Screen_Item->setShortcuts({QKeySequence(Qt::Key_F11), QKeySequence(Qt::ALT | Qt::Key_Return),
                                    QKeySequence(Qt::ALT | Qt::Key_Enter)});
    Full_Screen_Item->setCheckable(true);
    Screenshot_Item = add(view, QStringLiteral("Scree&nshot"), QKeySequence(Qt::Key_F12), [this] { Take_Screenshot(); });
    Controls_Item = add(view, QStringLiteral("C&ontrols..."), {}, [this] { Open_Input_Dialog(); });

    // The hardware model's items stay enabled, so their keys always answer:
    // without a cartridge on that machine each says so in the status bar.
}

void Comforts::Set_Run_Ahead(int frames) {
    Ahead_Frames = std::clamp(frames, 0, nes::Run_Ahead::Max_Frames);
    Run_Ahead_Item[Ahead_Frames]->setChecked(true);
    Write_Setting("Comforts", "RunAhead", std::to_string(Ahead_Frames));
}

void Comforts::Refresh_Recent_Menu() {
    std::vector<std::string> pruned;
    const std::vector<std::string> files = Recent_Files(&pruned);
    Menu_Recent->clear();
    int number = 1;
    for (const std::string& file : files) {
        const QString path = QString::fromStdString(file);
        QAction* a = Menu_Recent->addAction(QStringLiteral("&%1 %2").arg(number++ % 10).arg(QFileInfo(path).fileName()));
        a->setToolTip(path);
        a->setData(path);
        connect(a, &QAction::triggered, this, [this, path] {
            if (!QFileInfo::exists(path)) {
                Services->Message_Box(QStringLiteral("%1 is no longer there; it was taken off the Recent list.")
                                          .arg(path).toStdString(),
                                      "Velnor 32", Icon_Warning);
                Refresh_Recent_Menu();
                return;
            }
            Open_Path(path);
        }, Qt::QueuedConnection);
    }
    if (files.empty()) Menu_Recent->addAction(QStringLiteral("(none yet)"))->setEnabled(false);
    Menu_Recent->addSeparator();
    QAction* clear = Menu_Recent->addAction(QStringLiteral("&Clear List"));
    clear->setEnabled(!files.empty());
    connect(clear, &QAction::triggered, this, [this] {
        Clear_Recent_Files();
        Refresh_Recent_Menu();
    });
    if (!pruned.empty()) {
        QStringList lines;
        for (const std::string& line : pruned) lines << QString::fromStdString(line);
        Note(lines.join(QLatin1Char(' ')));
    }
}

// ---- Opening ---------------------------------------------------------------------------

bool Comforts::Open_Path(const QString& given) {
    const QString path = QFileInfo(given).absoluteFilePath();
    if (!QFileInfo(path).isFile()) {
        Services->Message_Box(QStringLiteral("The file %1 does not exist.").arg(given).toStdString(), "Sorry",
                              Icon_Error);
        return false;
    }
    // As File > Open: a run of either machine stops first.
    Emu_Flags.Loop_Running = 0;
    do Services->Yield(); while (Emu_Flags.Loop_Running);
    if (Emu_Flags.Pause_Flag == 0) Window->Menu_Emu_Pause_Click();

    if (Window->Machine() == Machine_Kind::Nes) {
        Stop_Movie();
        std::string error;
        const bool opened = Window->Nes->Open(path.toStdString(), error);
        Window->Show_Machine_Status();
        if (!opened) {
            Services->Message_Box(error, "Sorry", Icon_Error);
            if (!Window->Nes->Loaded()) return false;
        } else {
            History.Clear();
            Add_Recent_File(path.toStdString());
        }
        Window->Nes_Start();
        return opened;
    }

    // The classic loader reads files by name: an archive's cartridge goes to a temporary file first.
    QString rom = path;
    if (Is_Zip_Archive(path.toStdString())) {
        std::vector<uint8_t> bytes;
        std::string error, inner;
        if (!Read_Rom_File(path.toStdString(), bytes, error, &inner)) {
            Services->Message_Box(error, "Sorry", Icon_Error);
            return false;
        }
        rom = QDir::temp().filePath(QStringLiteral("velnor32-") + QFileInfo(QString::fromStdString(inner)).fileName());
        std::ofstream out(rom.toStdString(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            Services->Message_Box("The cartridge in the archive cannot be unpacked to " + rom.toStdString() + ".",
                                  "Sorry", Icon_Error);
            return false;
        }
    }
    const QFileInfo info(rom);
    Rom_Info.Directory = QDir::toNativeSeparators(info.absolutePath() + QLatin1Char('/')).toStdString();
    Rom_Info.File_Name = info.fileName().toStdString();
    Clear_Surface(Pant[0]);
    Services->Screen_Updated();
    Open_Rom();
    Sprites_Drawn = 0;
    Force_Redraw = -1;
    const bool opened = Rom_Info.Valid != 0;
    if (opened) Add_Recent_File(path.toStdString());
    Window->Menu_Emu_Start_Click();
    return opened;
}

// ---- The frame -------------------------------------------------------------------------------

void Comforts::Drive_Frame() {
    nes::Console& console = Window->Nes->Model().Console();
    Paced_Already = false;
    Ahead_Shown = false;
    // Samples of a frame nobody played (a frame advance) are not kept for the next.
    Ahead.Samples().clear();
    Window->Nes->Sound()->Sample_Source = nullptr;
    Pad->Update();
    for (const std::string& message : Pad->Take_Messages()) Note(QString::fromStdString(message));
    const uint8_t pad1 = Pad->Buttons(0), pad2 = Pad->Buttons(1);

    // Rewind stands still at the oldest frame kept; movies never rewind.
    if (Rewind_Held && !Recorder.Recording() && !Player) {
        // Backwards there is no sound to set the pace: the frame timer does.
        if (Pace) Pace();
        Paced_Already = true;
        std::string error;
        if (History.Step_Back(console, error)) {
            Rewind_Empty_Said = false;
        } else if (!Rewind_Empty_Said) {
            Note(error.empty() ? QStringLiteral("Rewind: no older frames are kept.") : QString::fromStdString(error));
            Rewind_Empty_Said = true;
        }
        return;
    }

    auto forward = [&] {
        if (Player) {
            const nes::Movie_Status status = Player->Run_Frame(console);
            if (status == nes::Movie_Status::Ended) {
                Note(QStringLiteral("The movie ended after %1 frames.").arg(Player->Length()));
                Player.reset();
                History.Clear();
            } else if (status == nes::Movie_Status::Desynchronised) {
                const QString message = QString::fromStdString(Player->Message());
                Player.reset();
                History.Clear();
                Note(message);
            }
        } else if (Recorder.Recording()) {
            Recorder.Run_Frame(console, pad1, pad2);
        } else {
            console.Set_Buttons(0, pad1);
            console.Set_Buttons(1, pad2);
            console.Run_Frame();
        }
        History.Record(console);
    };
    if (Fast_Forward_Held) {
        // The frames in between are not shown and not heard.
        nes::Apu& apu = console.Audio_Unit();
        const bool synthesis = apu.Synthesis();
        apu.Set_Synthesis(false);
        for (int i = 1; i < Fast_Forward_Frames && !console.Halted(); ++i) forward();
        apu.Set_Synthesis(synthesis);
    }
    if (console.Halted()) return;
    if (Ahead_Frames > 0 && !Player && !Recorder.Recording()) {
        // The frame runs for real, then the picture comes from frames still to come.
        std::string error;
        if (!Ahead.Run_Frame(console, pad1, pad2, Ahead_Frames, error)) {
            Set_Run_Ahead(0);
            Note(QStringLiteral("Run-ahead is off: %1").arg(QString::fromStdString(error)));
        } else {
            Ahead_Shown = true;
        }
        Window->Nes->Sound()->Sample_Source = &Ahead.Samples();
        History.Record(console);
        return;
    }
    forward();
}

void Comforts::Note(const QString& text) { Window->statusBar()->showMessage(text, 8000); }

bool Comforts::Nes_Ready(const char* what) {
    if (Window->Machine() == Machine_Kind::Nes && Window->Nes->Loaded()) return true;
    Note(QStringLiteral("%1 needs a cartridge running on the NES hardware machine.").arg(QString::fromUtf8(what)));
    return false;
}

// ---- States ---------------------------------------------------------------------------------

std::string Comforts::Slot_Path(int slot) const {
    nes::Console& console = Window->Nes->Model().Console();
    if (!console.Loaded()) return {};
    return nes::State_Slot_Path(Settings_Folder, console.Rom_Path(), console.Cartridge().Crc32, slot);
}

bool Comforts::Save_Slot(int slot) {
    if (!Nes_Ready("Saving a state")) return false;
    std::string error;
    if (!nes::Save_State_File(Window->Nes->Model().Console(), Slot_Path(slot), error)) {
        Services->Message_Box(error, "Sorry", Icon_Error);
        return false;
    }
    Note(QStringLiteral("State saved to slot %1.").arg(slot));
    return true;
}

bool Comforts::Load_Slot(int slot) {
    if (!Nes_Ready("Loading a state")) return false;
    const std::string path = Slot_Path(slot);
    if (!QFileInfo::exists(QString::fromStdString(path))) {
        Note(QStringLiteral("Slot %1 is empty.").arg(slot));
        return false;
    }
    if (Recorder.Recording() || Player) Stop_Movie();  // a movie cannot jump
    std::string error;
    if (!nes::Load_State_File(Window->Nes->Model().Console(), path, error)) {
        Services->Message_Box(error, "Sorry", Icon_Error);
        return false;
    }
    Window->Nes->Sound()->Clear();
    Note(QStringLiteral("State loaded from slot %1.").arg(slot));
    return true;
}

// ---- Time -------------------------------------------------------------------------------------

void Comforts::Frame_Advance() {
    if (!Nes_Ready("Frame advance")) return;
    if (Emu_Flags.Loop_Running && Emu_Flags.Pause_Flag == 0) Window->Menu_Emu_Pause_Click();
    if (!Emu_Flags.Pause_Flag) {  // never started: paused from here on
        Emu_Flags.Pause_Flag = -1;
        Services->Set_Menu_Checked(Menu_Emu_Pause, true);
    }
    Services->Set_Menu_Enabled(Menu_Emu_Pause, true);
    Window->Nes->Advance_Frame();
    Window->Nes->Sound()->Clear();  // one frame's sound alone would only click
}

void Comforts::Hard_Reset() {
    if (!Nes_Ready("Hard reset")) return;
    Stop_Movie();
    Window->Nes->Model().Power_On();
    Window->Nes->Sound()->Clear();
    History.Clear();
    Note(QStringLiteral("Powered off and on again."));
    Window->Menu_Emu_Start_Click();  // a new run inside the suspended one, as Reset does
}

void Comforts::Focus_Changed(bool active) {
    if (!active) {
        if (Pause_On_Focus_Loss->isChecked() && Window->Machine() == Machine_Kind::Nes && Emu_Flags.Loop_Running &&
            Emu_Flags.Pause_Flag == 0 && !Emu_Flags.Debug_Active) {
            Paused_By_Focus = true;
            QMetaObject::invokeMethod(Window, &Emu::Menu_Emu_Pause_Click, Qt::QueuedConnection);
        }
        return;
    }
    if (Paused_By_Focus) {
        Paused_By_Focus = false;
        if (Emu_Flags.Pause_Flag && Window->Machine() == Machine_Kind::Nes && Window->Nes->Loaded())
            QMetaObject::invokeMethod(Window, &Emu::Menu_Emu_Pause_Click, Qt::QueuedConnection);
    }
}

// ---- Movies ------------------------------------------------------------------------------------

void Comforts::Start_Recording(const QString& given, bool from_power_up) {
    if (!Nes_Ready("Recording a movie")) return;
    Stop_Movie();
    // A name typed without its ending gets ours, so Play lists the movie.
    QString path = given;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".vmv");
    std::string error;
    if (!Recorder.Start(Window->Nes->Model().Console(), path.toStdString(), from_power_up, error)) {
        Services->Message_Box(error, "Sorry", Icon_Error);
        return;
    }
    History.Clear();
    Note(QStringLiteral("Recording a movie to %1.").arg(path));
}

void Comforts::Start_Playback(const QString& path) {
    if (!Nes_Ready("Playing a movie")) return;
    Stop_Movie();
    nes::Console& console = Window->Nes->Model().Console();
    nes::Movie movie;
    std::string error;
    bool read = false;
    if (path.endsWith(QLatin1String(".fm2"), Qt::CaseInsensitive)) {
        std::vector<uint8_t> bytes;
        read = nes::Read_File(path.toStdString(), bytes, error) &&
               nes::Import_Fm2(std::string(bytes.begin(), bytes.end()), console.Cartridge().Crc32, movie, error);
    } else {
        read = nes::Read_Movie_File(path.toStdString(), movie, error);
    }
    auto player = std::make_unique<nes::Movie_Player>();
    if (!read || !player->Start(console, movie, QFileInfo(path).absolutePath().toStdString(), error)) {
        Services->Message_Box(error, "Sorry", Icon_Error);
        return;
    }
    Player = std::move(player);
    History.Clear();
    Window->Nes->Sound()->Clear();
    Note(QStringLiteral("Playing %1 (%2 frames).").arg(QFileInfo(path).fileName()).arg(movie.Frames.size()));
}

void Comforts::Stop_Movie() {
    if (Recorder.Recording()) {
        std::string error;
        if (!Recorder.Save(error)) Services->Message_Box(error, "Sorry", Icon_Error);
        Recorder.Stop();
        Note(QStringLiteral("Movie saved (%1 frames).").arg(Recorder.Recorded().Frames.size()));
        History.Clear();
    }
    if (Player) {
        Note(QStringLiteral("Movie stopped at frame %1 of %2.").arg(Player->Frame()).arg(Player->Length()));
        Player.reset();
        History.Clear();
    }
}

// ---- Screen ---------------------------------------------------------------------------------------

void Comforts::Toggle_Full_Screen() {
    if (Window->isFullScreen()) {
        Window->menuBar()->show();
        Window->statusBar()->show();
        // A message given while the bar was hidden (a screenshot's) did not
        // hide the panels it covers: given again now, it does.
        const QString message = Window->statusBar()->currentMessage();
        if (!message.isEmpty()) {
            Window->statusBar()->clearMessage();
            Note(message);
        }
        Window->Nes_Screen->Set_Options(Read_Nes_Video_Options());
        Window->showNormal();
        Full_Screen_Item->setChecked(false);
        return;
    }
    if (Window->Machine() != Machine_Kind::Nes) {
        Note(QStringLiteral("Full screen is for the NES hardware machine."));
        Full_Screen_Item->setChecked(false);
        return;
    }
    // Whole multiples of the picture only: every pixel the same size.
    Nes_Video_Options options = Window->Nes_Screen->Options();
    options.Integer_Scaling = true;
    Window->Nes_Screen->Set_Options(options);
    Window->menuBar()->hide();
    Window->statusBar()->hide();
    Window->showFullScreen();
    Full_Screen_Item->setChecked(true);
}

QString Comforts::Take_Screenshot() {
    if (!Nes_Ready("A screenshot")) return {};
    const nes::Console& console = Window->Nes->Model().Console();
    QImage image(nes::Ppu::Width, nes::Ppu::Height, QImage::Format_RGB32);
    std::vector<uint32_t> pixels(size_t(nes::Ppu::Width) * nes::Ppu::Height);
    nes::Picture_To_Rgb(console.Picture(), Window->Nes->Palette(), pixels.data());
    for (int y = 0; y < nes::Ppu::Height; ++y)
        std::copy_n(pixels.data() + size_t(y) * nes::Ppu::Width, nes::Ppu::Width,
                    reinterpret_cast<uint32_t*>(image.scanLine(y)));
    const QDir folder(QString::fromStdString(Settings_Folder) + QStringLiteral("/screenshots"));
    QDir().mkpath(folder.path());
    const QString name = QFileInfo(QString::fromStdString(console.Rom_Path())).completeBaseName() + QLatin1Char('-') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
                         QStringLiteral(".png");
    const QString path = folder.filePath(name);
    if (!image.save(path, "PNG")) {
        Services->Message_Box("The screenshot cannot be written to " + path.toStdString() + ".", "Sorry", Icon_Error);
        return {};
    }
    Note(QStringLiteral("Screenshot saved to %1").arg(QDir::toNativeSeparators(path)));
    return path;
}

// ---- Controls --------------------------------------------------------------------------------------

void Comforts::Open_Input_Dialog() {
    if (!Input_Form_) Input_Form_ = new Input_Dialog(Pad->Mapping(), Pad.get(), Window);
    Input_Form_->Set_Mapping(Pad->Mapping());
    if (Input_Form_->exec() != QDialog::Accepted) return;
    Pad->Set_Mapping(Input_Form_->Mapping());
    input::Save_Mapping(Input_Form_->Mapping());
    Note(QStringLiteral("Controls saved."));
}

std::vector<std::pair<QString, QString>> Comforts::Key_Help() {
    return {
        {QStringLiteral("Ctrl+P"), QStringLiteral("Pause / resume")},
        {QStringLiteral("Ctrl+R"), QStringLiteral("Reset")},
        {QStringLiteral("Ctrl+Shift+R"), QStringLiteral("Hard reset (NES hardware)")},
        {QStringLiteral("Ctrl+F"), QStringLiteral("Frame advance (pauses)")},
        {QStringLiteral("F1-F10"), QStringLiteral("Load state, slot 1-10")},
        {QStringLiteral("Shift+F1-F10"), QStringLiteral("Save state, slot 1-10")},
        {QStringLiteral("Backspace (hold)"), QStringLiteral("Rewind")},
        {QStringLiteral("Tab (hold)"), QStringLiteral("Fast-forward")},
        {QStringLiteral("F11, Alt+Enter"), QStringLiteral("Full screen (Esc leaves it)")},
        {QStringLiteral("F12"), QStringLiteral("Screenshot")},
    };
}

// ---- Keys, focus and drops -------------------------------------------------------------------------------

bool Comforts::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == Window->windowHandle() && (type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int vk = Qt_Key_To_Vk(key->key());
        const bool modified = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (type == QEvent::KeyPress) {
            if (!modified) Pad->Key_Down(vk);
            if (Window->Machine() == Machine_Kind::Nes && !modified) {
                if (vk == Vk_Backspace) Rewind_Held = true;
                if (vk == Vk_Tab) Fast_Forward_Held = true;
            }
            if (key->key() == Qt::Key_Escape && Window->isFullScreen()) Toggle_Full_Screen();
        } else if (!key->isAutoRepeat()) {
            Pad->Key_Up(vk);
            if (vk == Vk_Backspace) Rewind_Held = false;
            if (vk == Vk_Tab) Fast_Forward_Held = false;
        }
        return false;  // the window's own key handling follows
    }
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        watched->parent() == Window->menuBar()) {
        // Esc out of a menu of the bar leaves the bar in its keyboard mode,
        // holding the focus with the menu highlighted: the next arrow would
        // open a menu over the game. The menu closes as usual, then the bar
        // leaves that mode too.
        static_cast<QObject*>(watched)->event(event);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(Window->menuBar(), &escape);
        if (Window->menuBar()->hasFocus()) Window->Screens->currentWidget()->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (watched == Window) {
        switch (type) {
        case QEvent::DragEnter: {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            if (!Dropped_Cartridge(drag->mimeData()).isEmpty()) {
                drag->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString path = Dropped_Cartridge(drop->mimeData());
            if (path.isEmpty()) break;
            drop->acceptProposedAction();
            // Opening runs the cartridge: not inside the drop's own handling.
            QMetaObject::invokeMethod(this, [this, path] { Open_Path(path); }, Qt::QueuedConnection);
            return true;
        }
        case QEvent::StatusTip:
            // Our items have no tips: an empty one (a menu item highlighted)
            // would only wipe a note the player has not read yet, such as
            // the Recent list's pruning, given as that very menu opens.
            if (static_cast<QStatusTipEvent*>(event)->tip().isEmpty()) return true;
            break;
        case QEvent::WindowDeactivate:
            // Key-ups will go to another window: nothing stays held.
            Pad->Release_Keys();
            Rewind_Held = Fast_Forward_Held = false;
            break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}
