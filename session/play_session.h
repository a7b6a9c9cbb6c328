// The play session: one console and everything a player does around it,
// behind one call a frame. The window, the headless runner and any other
// front end drive the hardware model only through this class, so each
// feature is built once and tested without a window:
//
//   - the cartridge: opened from a .nes or .zip file (bounded, regular files
//     only, sizes checked from the header before the rest is read);
//   - battery RAM: loaded after the cartridge, saved on demand, when the
//     cartridge goes and when the session ends (front ends say when);
//   - one frame: the pads, then a movie's pads when one plays, the
//     recorder, rewind (held), fast-forward (held: several frames, one
//     shown), run-ahead (the picture from frames still to come), and the
//     frame's picture and sound collected for the front end;
//   - reset and hard reset, state slots and state files, movies (ours and
//     FM2, told apart by content), palette files.
//
// Things the player should hear about (a movie ended, a state loaded, a
// save that went elsewhere) are queued as notes; the front end shows them
// as it likes (status bar, stderr, the frontend's log).
//
// No Qt, no program-wide state: two sessions can run side by side.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "nes/console.h"
#include "nes/palette.h"
#include "session/cheat_file.h"
#include "session/movie.h"
#include "session/rewind.h"
#include "session/run_ahead.h"

namespace session {

// What the front end hands in for one frame.
struct Frame_Input {
    uint8_t Pads[4] = {};       // nes::Button bits, pads 1-4 (3 and 4 through an adapter)
    Port_Input Ports[2];        // ports 1 and 2 when they hold another device
    bool Microphone = false;    // the Famicom's second pad's microphone
    bool Rewind = false;        // held: the frame runs backwards
    bool Fast_Forward = false;  // held: Fast_Forward_Frames run, the last shown
};

// What one call did.
struct Frame_Result {
    int Frames_Forward = 0;  // console frames run forwards (0 while rewinding or at a movie's end)
    bool Rewound = false;    // the console stepped back one frame
    bool Halted = false;     // the CPU halted (Halt_Message says why)
};

struct Note {
    enum class Level { Status, Problem };
    Level Kind = Level::Status;  // Problem: something went wrong (a dialog's worth)
    std::string Text;
};

// Where the session keeps its files.
struct Folders {
    std::string Settings;  // states go to <Settings>/states
    std::string Saves;     // battery RAM when the cartridge's folder can't be written ("" none)
};

// The console a cartridge runs in: the header's (NTSC when it names none),
// or one the player chose.
enum class Region_Choice : uint8_t { Auto, Ntsc, Pal, Dendy };
// "auto", "ntsc", "pal", "dendy" (the runner's and the settings file's words);
// false for anything else.
bool Parse_Region_Choice(const std::string& text, Region_Choice& choice);
const char* Region_Choice_Word(Region_Choice choice);

class Play_Session {
public:
    static constexpr int Fast_Forward_Frames = 4;

    explicit Play_Session(Folders folders = {});
    ~Play_Session();  // battery RAM to its file (when battery files are on)
    Play_Session(const Play_Session&) = delete;
    Play_Session& operator=(const Play_Session&) = delete;

    // ---- The cartridge ----
    // Reads and mounts the cartridge at `path` (a .nes, or the first .nes of
    // a .zip) and powers on. The old cartridge's battery RAM is saved first.
    // On failure returns false with a sentence; what was loaded stays.
    bool Open(const std::string& path, std::string& error);
    bool Loaded() const { return console_.Loaded(); }
    const std::string& Rom_Path() const { return rom_path_; }
    nes::Console& Console() { return console_; }
    const nes::Console& Console() const { return console_; }

    // ---- Battery RAM ----
    // On (the window): loaded at Open, saved when asked, at the next Open and
    // at the end. Off (the runner unless asked): never read nor written, so
    // two runs of one cartridge are independent. Set before Open.
    void Set_Battery_Files(bool on) { battery_files_ = on; }
    bool Battery_Files() const { return battery_files_; }
    // The battery RAM differs from what was last loaded or saved.
    bool Battery_Changed() const;
    // Writes it when changed. False, with `error`, when it could not be
    // written anywhere; true when there was nothing to write.
    bool Save_Battery(std::string& error);
    // Where the last save went ("" before any).
    const std::string& Battery_Path() const { return battery_path_; }

    // ---- The frame ----
    Frame_Result Run_Frame(const Frame_Input& input);
    // One instruction (the debugger) with what the player holds (Hold_Input);
    // false once halted.
    bool Step_Instruction(const Frame_Input& input);
    // What the player holds from now on, inside a frame (a debugger's steps,
    // the rest of a frame a stop cut short): the four pads, the ports'
    // devices and the microphone. A movie's frame keeps the input it records
    // or plays back, so then nothing changes.
    void Hold_Input(const Frame_Input& input);
    // The picture to show now: the console's, or the run-ahead's after a
    // run-ahead frame (nes::Ppu layout: palette indexes).
    const uint16_t* Picture() const;
    // The sound of the frames shown since the last call (the caller takes
    // them: the vector is emptied by Take_Samples).
    void Take_Samples(std::vector<int16_t>& out);
    // Sound on: the frames shown are synthesised. Off: nothing is (a run
    // without sound costs nothing for it).
    void Set_Sound(bool on);
    bool Sound() const { return sound_; }
    // A cartridge's sound chip is heard while its kind is switched on (all
    // are at first). The loaded chip's switch goes to the mixer now, and a
    // cartridge opened later gets its own chip's.
    void Set_Chip_Sound(nes::Sound_Chip chip, bool on);
    bool Chip_Sound(nes::Sound_Chip chip) const { return chip_on_[int(chip)]; }
    int64_t Frames_Run() const { return frames_run_; }

    // ---- The console ----
    // Applied at every Open; with a cartridge in, a change of console is a
    // power cycle (as Hard_Reset) now.
    void Set_Region(Region_Choice choice);
    Region_Choice Region_Setting() const { return region_choice_; }
    nes::Region Region() const { return console_.Region(); }
    // The console's frame rate (NTSC 60.0988, PAL and Dendy 50.007): what
    // pacing and the sound's frame size follow.
    double Frames_Per_Second() const { return nes::Frames_Per_Second_Of(console_.Region()); }

    // What is plugged into port 0 or 1, and the adapter for pads 3 and 4;
    // kept across cartridges. A state brings its own.
    void Set_Port_Device(int port, nes::Port_Device device) { console_.Ports().Set_Device(port, device); }
    nes::Port_Device Device(int port) { return console_.Ports().Device(port); }
    void Set_Pad_Adapter(nes::Pad_Adapter adapter) { console_.Ports().Set_Adapter(adapter); }
    nes::Pad_Adapter Adapter() { return console_.Ports().Adapter(); }

    void Reset();       // the reset button (a recording notes it)
    void Hard_Reset();  // power off and on (a movie stops)

    // Frames shown ahead of the console: 0 off, up to Run_Ahead::Max_Frames.
    // Movies and rewind run plain frames.
    void Set_Run_Ahead(int frames);
    int Run_Ahead_Frames() const { return ahead_frames_; }

    const Rewinder& Rewind() const { return history_; }
    // How far rewind reaches, in seconds of play on the console running
    // (0: as far as its memory budget holds); the frames it keeps follow
    // the console's frame rate, at every Open and Set_Region.
    void Set_Rewind_Seconds(double seconds) { history_.Set_Length_Seconds(seconds); }
    // Rewind history: recorded after every frame while on (the window);
    // off, no frame costs a state (the runner, which never rewinds).
    void Set_Rewind(bool on) {
        rewind_on_ = on;
        if (!on) history_.Clear();
    }

    // ---- States ----
    std::string Slot_Path(int slot) const;
    bool Save_Slot(int slot, std::string& error);
    // A slot never saved: false with `error` empty and the note "Slot N is empty.".
    bool Load_Slot(int slot, std::string& error);
    bool Save_State(const std::string& path, std::string& error);
    // While recording, the movie is cut at the state's frame and recording
    // goes on from there (a note says so), the state taken whole so that the
    // movie plays back as recorded; a state from outside the movie stops the
    // recording. While playing, playback stops. Otherwise, with battery
    // files on, battery RAM stays as it is (the player's saved games outlive
    // an older state); off, the state is taken whole.
    bool Load_State(const std::string& path, std::string& error);
    // The same without a file (the libretro core's serialisation): the
    // console's state bytes, and loading them as Load_State does.
    void State_Bytes(std::vector<uint8_t>& out);
    bool Load_State_Bytes(const std::vector<uint8_t>& state, std::string& error);

    // ---- Movies ----
    // A name without an ending gets ".vmv".
    bool Start_Recording(const std::string& path, bool from_power_up, std::string& error);
    // Ours or FM2, told apart by the content.
    bool Start_Playback(const std::string& path, std::string& error);
    // Saves a recording; a note says how it ended. False when the save failed.
    bool Stop_Movie(std::string& error);
    bool Recording() const { return recorder_.Recording(); }
    bool Playing() const { return player_ != nullptr; }
    size_t Movie_Frame() const;
    size_t Movie_Length() const;
    // The playback drifted from the recording (its message is noted).
    bool Desynchronised() const { return desynchronised_; }
    const std::string& Movie_Path() const { return movie_path_; }

    // ---- Colours ----
    // A .pal file, or the built-in palette for "". A file that can't be
    // used leaves the palette as it was and says why.
    bool Set_Palette_File(const std::string& path, std::string& error);
    const nes::Rgb_Palette& Palette() const { return palette_; }

    // The notes since the last call, oldest first.
    std::vector<Note> Take_Notes();

    // ---- Cheats ----
    // The cartridge's list (session/cheat_file.h): with cheat files on (the
    // window), read at Open and written after every change; off (the
    // runner), none is read nor written and a list lasts as long as the
    // cartridge. Set before Open. The enabled ones are in force on the
    // console (nes/cheats.h); none of them is part of a save state.
    void Set_Cheat_Files(bool on) { cheat_files_ = on; }
    const std::vector<Cheat_Entry>& Cheats() const { return cheats_.Cheats; }
    // Where the list was read from or last written ("" before either).
    const std::string& Cheat_Path() const { return cheat_path_; }
    // A code (Game Genie letters or raw) with a name, switched on. False
    // with a sentence for a bad code or without a cartridge. A list that
    // could not be written is a note (Problem); the change holds anyway.
    bool Add_Cheat(const std::string& code, const std::string& name, std::string& error);
    bool Edit_Cheat(size_t index, const std::string& code, const std::string& name, std::string& error);
    bool Remove_Cheat(size_t index, std::string& error);
    bool Enable_Cheat(size_t index, bool on, std::string& error);

private:
    void Say(const std::string& text, Note::Level level = Note::Level::Status);
    void Forward_Frame(uint8_t pad1, uint8_t pad2);
    void Apply_Devices(const Frame_Input& input);
    Device_Input devices_now_;  // the last frame's input beyond pads 1 and 2
    void Collect_Samples();
    void Forget_Battery();
    void Attach_Battery_After_Movie();
    void Keep_Battery_Attached();
    void Mark_Battery_Saved();
    void Apply_Chip_Switch();
    bool Load_State_Named(const std::string& path, const std::string& name, std::string& error);
    void After_State_Loaded(const std::vector<uint8_t>& battery_before, std::string said);

    Folders folders_;
    nes::Console console_;
    std::string rom_path_;

    bool battery_files_ = true;
    bool battery_detached_ = false;      // a movie runs on its own copy
    std::vector<uint8_t> battery_saved_;  // as last loaded or saved
    std::vector<uint8_t> battery_player_; // the player's own while a movie has its copy
    std::string battery_path_;
    std::string battery_note_;            // said once, not at every save

    Rewinder history_;
    bool rewind_on_ = true;
    Run_Ahead ahead_;
    int ahead_frames_ = 0;
    bool ahead_shown_ = false;
    bool rewind_empty_said_ = false;

    // Where the console was at the start of the recording and after each
    // frame recorded: a state loaded while recording is part of the movie
    // when it matches one of these, and the movie is cut there.
    Region_Choice region_choice_ = Region_Choice::Auto;
    nes::Region Chosen_Region() const;
    void Apply_Region();
    struct Recorded_Mark {
        uint64_t Cpu_Cycles = 0;
        uint32_t Ram_Crc = 0;
        bool operator==(const Recorded_Mark&) const = default;
    };
    Recorded_Mark Mark_Now() const;

    Movie_Recorder recorder_;
    std::vector<Recorded_Mark> recorded_marks_;
    bool pending_reset_ = false;          // Reset while recording: pressed with the next frame
    std::unique_ptr<Movie_Player> player_;
    std::string movie_path_;
    bool desynchronised_ = false;

    bool sound_ = false;
    bool chip_on_[nes::Sound_Chip_Count] = {true, true, true, true, true};
    std::vector<int16_t> samples_;
    int64_t frames_run_ = 0;
    nes::Rgb_Palette palette_ = nes::Default_Palette();
    std::vector<Note> notes_;

    bool cheat_files_ = true;
    Cheat_List cheats_;
    std::string cheat_path_;
    void Load_Cheats();
    void Apply_Cheats();
    bool Cheat_Index_Ok(size_t index, std::string& error) const;
    void Cheats_Changed();  // to the console, then to the file
};

}  // namespace session
