// The play session (see play_session.h). Everything a frame does goes
// through Run_Frame: pads, movies, rewind, fast-forward and run-ahead share
// one place, so a frame is never run twice by two of them.
#include "session/play_session.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "files/rom_file.h"
#include "session/battery_file.h"
#include "session/state_files.h"
#include "storage/file_io.h"

namespace session {

namespace {

// True when `path` names the file the cartridge was read from (through any
// link): a state or a movie must never be written over the game itself.
bool Same_File(const std::string& path, const std::string& other) {
    struct stat a {}, b {};
    return !other.empty() && ::stat(path.c_str(), &a) == 0 && ::stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool Same_Bytes(std::span<const uint8_t> a, const std::vector<uint8_t>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace

Play_Session::Play_Session(Folders folders) : folders_(std::move(folders)) {}

Play_Session::~Play_Session() {
    std::string error;
    if (recorder_.Recording()) recorder_.Save(error);
    Save_Battery(error);
}

void Play_Session::Say(const std::string& text, Note::Level level) { notes_.push_back({level, text}); }

std::vector<Note> Play_Session::Take_Notes() {
    std::vector<Note> out;
    out.swap(notes_);
    return out;
}

// ---- The cartridge ----------------------------------------------------------------

bool Play_Session::Open(const std::string& path, std::string& error) {
    std::vector<uint8_t> bytes;
    // A plain cartridge is judged by its header first: sizes no board here
    // can address are refused before the rest of the file is read.
    if (!Is_Zip_Archive(path)) {
        // A file that can't be read at all is left to the cartridge reader, whose sentence names why.
        std::string unused;
        if (storage::Read_File_Start(path, 16, bytes, unused) == storage::Read_Status::Ok) {
            uint64_t needed = 0;
            std::error_code ec;
            const uint64_t size = std::filesystem::file_size(path, ec);
            if (!nes::Check_Header(bytes.data(), bytes.size(), ec ? bytes.size() : size, needed, error)) return false;
        }
        bytes.clear();
    }
    if (!Read_Rom_File(path, bytes, error)) return false;
    // The cartridge going out keeps its battery RAM even if the new one is refused.
    // A movie ends with the cartridge it was made for, as opening always did.
    std::string problem;
    if ((recorder_.Recording() || player_) && !Stop_Movie(problem)) Say(problem, Note::Level::Problem);
    if (Loaded() && !Save_Battery(problem)) Say(problem, Note::Level::Problem);
    if (!console_.Load(bytes, error)) return false;
    Apply_Region();
    history_.Set_Frames_Per_Second(Frames_Per_Second());
    rom_path_ = std::filesystem::absolute(path).lexically_normal().string();
    history_.Clear();
    ahead_shown_ = false;
    samples_.clear();
    console_.Audio_Unit().Clear_Samples();
    Apply_Chip_Switch();
    battery_detached_ = false;
    battery_player_.clear();
    battery_path_.clear();
    battery_note_.clear();
    desynchronised_ = false;
    if (battery_files_ && !console_.Battery_Ram().empty()) {
        const Battery_Load loaded = Load_Battery_File(rom_path_, folders_.Saves, console_.Battery_Ram());
        if (!loaded.Note.empty()) Say(loaded.Note, Note::Level::Problem);
        if (loaded.Loaded) battery_path_ = loaded.Path;
    }
    Mark_Battery_Saved();
    Load_Cheats();
    return true;
}

// ---- Battery RAM ---------------------------------------------------------------------

void Play_Session::Mark_Battery_Saved() {
    const auto ram = console_.Battery_Ram();
    battery_saved_.assign(ram.begin(), ram.end());
}

bool Play_Session::Battery_Changed() const {
    if (!battery_files_ || battery_detached_ || !Loaded()) return false;
    return !Same_Bytes(const_cast<nes::Console&>(console_).Battery_Ram(), battery_saved_);
}

bool Play_Session::Save_Battery(std::string& error) {
    if (!Battery_Changed()) return true;
    const auto ram = console_.Battery_Ram();
    std::string where, note;
    if (!Save_Battery_File(rom_path_, folders_.Saves, ram, where, note, error)) return false;
    battery_path_ = where;
    if (!note.empty() && note != battery_note_) Say(note);
    battery_note_ = note;
    Mark_Battery_Saved();
    return true;
}

// A movie starts from cleared battery RAM: the player's own is saved and
// put away, and nothing the movie does reaches the .sav file.
void Play_Session::Forget_Battery() {
    if (battery_detached_ || console_.Battery_Ram().empty()) return;
    std::string error;
    if (!Save_Battery(error)) Say(error, Note::Level::Problem);
    const auto ram = console_.Battery_Ram();
    battery_player_.assign(ram.begin(), ram.end());
    battery_detached_ = true;
}

// A movie that did not start after all: the battery RAM never left the player.
void Play_Session::Keep_Battery_Attached() {
    battery_detached_ = false;
    battery_player_.clear();
}

// After a movie, power-up gives the player's cartridge back: its own battery RAM.
void Play_Session::Attach_Battery_After_Movie() {
    if (!battery_detached_) return;
    const auto ram = console_.Battery_Ram();
    if (ram.size() == battery_player_.size()) std::copy(battery_player_.begin(), battery_player_.end(), ram.begin());
    battery_detached_ = false;
    battery_player_.clear();
    Mark_Battery_Saved();
}

// ---- The frame -----------------------------------------------------------------------

void Play_Session::Set_Sound(bool on) {
    // The window asks every frame: only a change costs the APU a catch-up.
    if (on == sound_ && console_.Audio_Unit().Synthesis() == on) return;
    sound_ = on;
    console_.Audio_Unit().Set_Synthesis(on);
    if (!on) {
        console_.Audio_Unit().Clear_Samples();
        samples_.clear();
    }
}

void Play_Session::Set_Chip_Sound(nes::Sound_Chip chip, bool on) {
    chip_on_[int(chip)] = on;
    Apply_Chip_Switch();
}

void Play_Session::Apply_Chip_Switch() {
    const std::optional<nes::Sound_Chip> chip = console_.Cartridge_Chip();
    if (!chip) return;  // nothing is mixed there
    nes::Apu& apu = console_.Audio_Unit();
    const bool on = chip_on_[int(*chip)];
    // Only a change costs the APU a catch-up.
    if (apu.Channel_Enabled(nes::Apu_Channel::Expansion) != on) apu.Set_Channel_Enabled(nes::Apu_Channel::Expansion, on);
}

void Play_Session::Collect_Samples() {
    nes::Apu& apu = console_.Audio_Unit();
    if (!sound_) {
        apu.Clear_Samples();
        return;
    }
    const size_t at = samples_.size();
    samples_.resize(at + apu.Samples_Available());
    samples_.resize(at + apu.Read_Samples(samples_.data() + at, samples_.size() - at));
}

void Play_Session::Take_Samples(std::vector<int16_t>& out) {
    out.swap(samples_);
    samples_.clear();
}

const uint16_t* Play_Session::Picture() const { return ahead_shown_ ? ahead_.Picture() : console_.Picture(); }

void Play_Session::Forward_Frame(uint8_t pad1, uint8_t pad2) {
    if (player_) {
        const Movie_Status status = player_->Run_Frame(console_);
        if (status == Movie_Status::Ended) {
            Say("The movie ended after " + std::to_string(player_->Length()) + " frames.");
            player_.reset();
            history_.Clear();
            return;
        }
        if (status == Movie_Status::Desynchronised) {
            desynchronised_ = true;
            Say(player_->Message(), Note::Level::Problem);
        }
    } else if (recorder_.Recording()) {
        recorder_.Run_Frame(console_, pad1, pad2, pending_reset_, devices_now_);
        pending_reset_ = false;
        recorded_marks_.push_back(Mark_Now());
    } else {
        console_.Set_Buttons(0, pad1);
        console_.Set_Buttons(1, pad2);
        console_.Run_Frame();
    }
    ++frames_run_;
    if (rewind_on_) history_.Record(console_);
}

// Pads 3 and 4 and the other devices: what they do holds for every frame
// this call runs (pads 1 and 2 go through movies and run-ahead).
void Play_Session::Apply_Devices(const Frame_Input& input) {
    devices_now_.Pads[0] = input.Pads[2];
    devices_now_.Pads[1] = input.Pads[3];
    devices_now_.Ports[0] = input.Ports[0];
    devices_now_.Ports[1] = input.Ports[1];
    devices_now_.Microphone = input.Microphone;
    Apply_Device_Input(console_, devices_now_);
}

Frame_Result Play_Session::Run_Frame(const Frame_Input& input) {
    Frame_Result result;
    ahead_shown_ = false;
    if (!Loaded() || console_.Halted()) {
        result.Halted = console_.Halted();
        return result;
    }
    const uint8_t pad1 = input.Pads[0], pad2 = input.Pads[1];
    Apply_Devices(input);

    // Rewind stands still at the oldest frame kept; movies never rewind.
    if (input.Rewind && !recorder_.Recording() && !player_) {
        std::string error;
        if (history_.Step_Back(console_, error)) {
            rewind_empty_said_ = false;
            result.Rewound = true;
        } else if (!rewind_empty_said_) {
            Say(error.empty() ? "Rewind: no older frames are kept." : error, error.empty() ? Note::Level::Status
                                                                                       : Note::Level::Problem);
            rewind_empty_said_ = true;
        }
        // Backwards there is no sound.
        console_.Audio_Unit().Clear_Samples();
        return result;
    }

    const int64_t before = frames_run_;
    if (input.Fast_Forward) {
        // The frames in between are not shown and not heard.
        nes::Apu& apu = console_.Audio_Unit();
        apu.Set_Synthesis(false);
        for (int i = 1; i < Fast_Forward_Frames && !console_.Halted(); ++i) {
            Forward_Frame(pad1, pad2);
            if (!Loaded()) break;
        }
        apu.Clear_Samples();
        apu.Set_Synthesis(sound_);
    }
    if (!console_.Halted()) {
        if (ahead_frames_ > 0 && !player_ && !recorder_.Recording()) {
            // The frame runs for real, then the picture comes from frames still to come.
            std::string error;
            ahead_.Samples().clear();
            if (!ahead_.Run_Frame(console_, pad1, pad2, ahead_frames_, error)) {
                Set_Run_Ahead(0);
                Say("Run-ahead is off: " + error, Note::Level::Problem);
            } else {
                ahead_shown_ = true;
            }
            if (sound_) samples_.insert(samples_.end(), ahead_.Samples().begin(), ahead_.Samples().end());
            ahead_.Samples().clear();
            ++frames_run_;
            if (rewind_on_) history_.Record(console_);
        } else {
            Forward_Frame(pad1, pad2);
            Collect_Samples();
        }
    }
    result.Frames_Forward = int(frames_run_ - before);
    result.Halted = console_.Halted();
    return result;
}

void Play_Session::Hold_Input(const Frame_Input& input) {
    if (!Loaded() || recorder_.Recording() || player_) return;
    console_.Set_Buttons(0, input.Pads[0]);
    console_.Set_Buttons(1, input.Pads[1]);
    Apply_Devices(input);
}

bool Play_Session::Step_Instruction(const Frame_Input& input) {
    if (!Loaded()) return false;
    ahead_shown_ = false;
    Hold_Input(input);
    const uint64_t frame = console_.Picture_Unit().Frame_Count();
    const bool running = console_.Step_Instruction();
    if (console_.Picture_Unit().Frame_Count() != frame) ++frames_run_;
    console_.Audio_Unit().Clear_Samples();
    return running;
}

void Play_Session::Reset() {
    if (!Loaded()) return;
    if (recorder_.Recording()) {
        pending_reset_ = true;  // pressed before the next recorded frame, as the movie will
        return;
    }
    console_.Reset();
    history_.Clear();
}

namespace {
constexpr struct {
    const char* Word;
    Region_Choice Choice;
} Region_Words[] = {{"auto", Region_Choice::Auto}, {"ntsc", Region_Choice::Ntsc},
                    {"pal", Region_Choice::Pal}, {"dendy", Region_Choice::Dendy}};
}  // namespace

bool Parse_Region_Choice(const std::string& text, Region_Choice& choice) {
    for (const auto& w : Region_Words) {
        if (text == w.Word) {
            choice = w.Choice;
            return true;
        }
    }
    return false;
}

const char* Region_Choice_Word(Region_Choice choice) {
    for (const auto& w : Region_Words)
        if (w.Choice == choice) return w.Word;
    return "auto";
}

// The console the choice stands for with the loaded cartridge.
nes::Region Play_Session::Chosen_Region() const {
    switch (region_choice_) {
    case Region_Choice::Ntsc: return nes::Region::Ntsc;
    case Region_Choice::Pal: return nes::Region::Pal;
    case Region_Choice::Dendy: return nes::Region::Dendy;
    default: return nes::Console::Header_Region(console_.Cartridge());
    }
}

// Switches to it when it is not the one running (Load has already powered
// on the header's).
void Play_Session::Apply_Region() {
    const nes::Region region = Chosen_Region();
    if (region != console_.Region()) console_.Set_Region(region);
}

void Play_Session::Set_Region(Region_Choice choice) {
    region_choice_ = choice;
    if (!Loaded()) return;
    const nes::Region after = Chosen_Region();
    if (after == console_.Region()) return;
    std::string error;
    if ((recorder_.Recording() || player_) && !Stop_Movie(error)) Say(error, Note::Level::Problem);
    Attach_Battery_After_Movie();
    Apply_Region();
    history_.Clear();
    history_.Set_Frames_Per_Second(Frames_Per_Second());
    ahead_shown_ = false;
    samples_.clear();
    console_.Audio_Unit().Clear_Samples();
    Say(std::string("Switched to the ") + nes::Region_Name(after) + " console (powered off and on again).");
}

void Play_Session::Hard_Reset() {
    if (!Loaded()) return;
    std::string error;
    if ((recorder_.Recording() || player_) && !Stop_Movie(error)) Say(error, Note::Level::Problem);
    Attach_Battery_After_Movie();
    console_.Power_On();
    history_.Clear();
    ahead_shown_ = false;
    samples_.clear();
    console_.Audio_Unit().Clear_Samples();
    Say("Powered off and on again.");
}

void Play_Session::Set_Run_Ahead(int frames) { ahead_frames_ = std::clamp(frames, 0, Run_Ahead::Max_Frames); }

// ---- States --------------------------------------------------------------------------

std::string Play_Session::Slot_Path(int slot) const {
    if (!Loaded()) return {};
    return State_Slot_Path(folders_.Settings, rom_path_, console_.Cartridge().Crc32, slot);
}

bool Play_Session::Save_Slot(int slot, std::string& error) {
    const std::string path = Slot_Path(slot);
    if (path.empty()) {
        error = Loaded() ? "There is no state slot " + std::to_string(slot) + "."
                         : "There is no cartridge to save a state of.";
        return false;
    }
    if (!Save_State_File(console_, path, error)) return false;
    Say("State saved to slot " + std::to_string(slot) + ".");
    return true;
}

bool Play_Session::Load_Slot(int slot, std::string& error) {
    const std::string path = Slot_Path(slot);
    if (path.empty()) {
        error = Loaded() ? "There is no state slot " + std::to_string(slot) + "."
                         : "There is no cartridge to load a state into.";
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        error.clear();
        Say("Slot " + std::to_string(slot) + " is empty.");
        return false;
    }
    return Load_State_Named(path, "slot " + std::to_string(slot), error);
}

bool Play_Session::Save_State(const std::string& path, std::string& error) {
    if (Same_File(path, rom_path_)) {
        error = path + " is the cartridge that is running: a state is never written over it.";
        return false;
    }
    if (!Save_State_File(console_, path, error)) return false;
    Say("State saved to " + path + ".");
    return true;
}

bool Play_Session::Load_State(const std::string& path, std::string& error) { return Load_State_Named(path, path, error); }

Play_Session::Recorded_Mark Play_Session::Mark_Now() const {
    return {console_.Cpu_Cycles(), Ram_Checksum(console_)};
}

bool Play_Session::Load_State_Named(const std::string& path, const std::string& name, std::string& error) {
    if (!Loaded()) {
        error = "There is no cartridge to load a state into.";
        return false;
    }
    // Taken whole first; whether the player's battery RAM goes back in
    // depends on what the state turns out to be.
    const auto ram = console_.Battery_Ram();
    const std::vector<uint8_t> battery_before(ram.begin(), ram.end());
    if (!Load_Whole_State_File(console_, path, error)) return false;
    After_State_Loaded(battery_before, "State loaded from " + name + ".");
    return true;
}

void Play_Session::State_Bytes(std::vector<uint8_t>& out) { console_.Save_State(out); }

bool Play_Session::Load_State_Bytes(const std::vector<uint8_t>& state, std::string& error) {
    if (!Loaded()) {
        error = "There is no cartridge to load a state into.";
        return false;
    }
    const auto ram = console_.Battery_Ram();
    const std::vector<uint8_t> battery_before(ram.begin(), ram.end());
    if (!console_.Load_State(state, error)) return false;
    After_State_Loaded(battery_before, "State loaded.");
    return true;
}

// What every state load does once the console holds the state: a movie
// stops or is cut, the histories start again, battery RAM goes back.
void Play_Session::After_State_Loaded(const std::vector<uint8_t>& battery_before, std::string said) {
    if (player_) {
        // A played movie cannot jump: it stops where the state puts the console.
        Say("Movie stopped at frame " + std::to_string(player_->Frame()) + " of " + std::to_string(player_->Length()) +
            ".");
        player_.reset();
    }
    // The state carries the sound still waiting to be heard: it stays.
    history_.Clear();
    ahead_shown_ = false;
    samples_.clear();
    bool re_recording = false;
    if (recorder_.Recording()) {
        // Re-recording: the movie goes on from the state's frame, the frames
        // after it dropped. The state is one of the movie's when the console
        // now stands where it stood after one of the frames recorded (the
        // frame counter alone cannot tell: a state from before a power-up
        // recording has small frame numbers too).
        const size_t recorded = recorder_.Recorded().Frames.size();
        const auto at = std::find(recorded_marks_.rbegin(), recorded_marks_.rend(), Mark_Now());
        if (at != recorded_marks_.rend()) {
            const size_t frame = size_t(recorded_marks_.rend() - at) - 1;
            recorder_.Cut_At(frame);
            recorded_marks_.resize(frame + 1);
            pending_reset_ = false;
            re_recording = true;
            said += " The movie goes on recording from its frame " + std::to_string(frame) + " (" +
                    std::to_string(recorded - frame) + " later frames dropped).";
        } else {
            std::string save_error;
            const bool saved = recorder_.Save(save_error);
            recorder_.Stop();
            said += saved ? " That state is not part of the movie being recorded, so the recording stopped and "
                            "was saved (" + std::to_string(recorded) + " frames)."
                          : " The recording stopped: " + save_error;
        }
    }
    // With battery files the player's saved games outlive an older state; a
    // run without them (the runner's) and a movie being re-recorded take the
    // state whole.
    if (battery_files_ && !re_recording) {
        const auto after = console_.Battery_Ram();
        if (after.size() == battery_before.size()) std::copy(battery_before.begin(), battery_before.end(), after.begin());
    }
    Say(said);
}

// ---- Movies --------------------------------------------------------------------------

size_t Play_Session::Movie_Frame() const {
    if (player_) return player_->Frame();
    return recorder_.Recording() ? recorder_.Recorded().Frames.size() : 0;
}

size_t Play_Session::Movie_Length() const {
    if (player_) return player_->Length();
    return recorder_.Recording() ? recorder_.Recorded().Frames.size() : 0;
}

bool Play_Session::Start_Recording(const std::string& given, bool from_power_up, std::string& error) {
    if (!Loaded()) {
        error = "There is no cartridge to record a movie with.";
        return false;
    }
    std::string ignored;
    if (recorder_.Recording() || player_) Stop_Movie(ignored);
    // A name typed without its ending gets ours, so Play lists the movie.
    std::string path = given;
    if (std::filesystem::path(path).extension().empty()) path += ".vmv";
    if (Same_File(path, rom_path_) || Same_File(path + ".vst", rom_path_)) {
        error = path + " is the cartridge that is running: a movie is never written over it.";
        return false;
    }
    const bool was_detached = battery_detached_;
    if (from_power_up) Forget_Battery();
    if (!recorder_.Start(console_, path, from_power_up, error)) {
        // Nothing started: the battery RAM in the console is still the player's.
        if (!was_detached) Keep_Battery_Attached();
        return false;
    }
    recorded_marks_.assign(1, Mark_Now());
    pending_reset_ = false;
    movie_path_ = path;
    history_.Clear();
    ahead_shown_ = false;
    samples_.clear();
    Say("Recording a movie to " + path + ".");
    if (!console_.Cheats().empty())
        Say("Cheats are on: a movie does not record them, so it plays back the same only with them on.");
    return true;
}

bool Play_Session::Start_Playback(const std::string& path, std::string& error) {
    if (!Loaded()) {
        error = "There is no cartridge to play the movie with.";
        return false;
    }
    Movie movie;
    if (!Read_Movie_File(path, console_.Cartridge().Crc32, movie, error)) return false;
    // Another cartridge's or console's movie leaves a recording or playback going.
    if (!Movie_Fits(movie, console_, error)) return false;
    std::string ignored;
    if (recorder_.Recording() || player_) Stop_Movie(ignored);
    const bool was_detached = battery_detached_;
    if (movie.Start_State.empty()) Forget_Battery();
    auto player = std::make_unique<Movie_Player>();
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (!player->Start(console_, movie, folder.empty() ? "." : folder, error)) {
        // Refused before the console was touched (another cartridge's movie).
        if (!was_detached) Keep_Battery_Attached();
        return false;
    }
    player_ = std::move(player);
    movie_path_ = path;
    desynchronised_ = false;
    history_.Clear();
    ahead_shown_ = false;
    Say("Playing " + std::filesystem::path(path).filename().string() + " (" + std::to_string(movie.Frames.size()) +
        " frames).");
    if (!console_.Cheats().empty())
        Say("Cheats are on: the movie plays back as recorded only if they were on then too.");
    return true;
}

bool Play_Session::Stop_Movie(std::string& error) {
    bool ok = true;
    if (recorder_.Recording()) {
        ok = recorder_.Save(error);
        recorder_.Stop();
        if (ok) Say("Movie saved (" + std::to_string(recorder_.Recorded().Frames.size()) + " frames).");
        history_.Clear();
        // A reset pressed for the next recorded frame still happens: the button was pressed.
        if (pending_reset_) console_.Reset();
        pending_reset_ = false;
    }
    if (player_) {
        Say("Movie stopped at frame " + std::to_string(player_->Frame()) + " of " + std::to_string(player_->Length()) +
            ".");
        player_.reset();
        history_.Clear();
    }
    return ok;
}

// ---- Colours -------------------------------------------------------------------------

bool Play_Session::Set_Palette_File(const std::string& path, std::string& error) {
    if (path.empty()) {
        palette_ = nes::Default_Palette();
        return true;
    }
    std::vector<uint8_t> bytes;
    if (!storage::Read_File_Ok(path, storage::File_Kind::Palette, bytes, error)) return false;
    nes::Rgb_Palette loaded;
    if (!nes::Parse_Palette(bytes, loaded, error)) return false;
    palette_ = loaded;
    return true;
}

// ---- Cheats ----------------------------------------------------------------------
void Play_Session::Load_Cheats() {
    cheats_ = {};
    cheat_path_.clear();
    if (cheat_files_) {
        std::vector<std::string> notes;
        std::string error;
        if (!Load_Cheat_File(rom_path_, folders_.Saves, cheats_, cheat_path_, notes, error))
            Say(error, Note::Level::Problem);
        for (const std::string& note : notes) Say(note, Note::Level::Problem);
    }
    Apply_Cheats();
}

void Play_Session::Apply_Cheats() {
    std::vector<nes::Cheat> codes;
    for (const Cheat_Entry& entry : cheats_.Cheats)
        if (entry.Enabled) codes.push_back(entry.Code);
    console_.Set_Cheats(codes);
}

void Play_Session::Cheats_Changed() {
    Apply_Cheats();
    if (!cheat_files_) return;
    std::string error;
    if (!Save_Cheat_File(rom_path_, folders_.Saves, cheats_, cheat_path_, error)) Say(error, Note::Level::Problem);
}

bool Play_Session::Cheat_Index_Ok(size_t index, std::string& error) const {
    if (index < cheats_.Cheats.size()) return true;
    error = cheats_.Cheats.empty() ? "There are no cheats." : "There is no cheat " + std::to_string(index + 1) +
                                                                  "; the list has " +
                                                                  std::to_string(cheats_.Cheats.size()) + ".";
    return false;
}

bool Play_Session::Add_Cheat(const std::string& code, const std::string& name, std::string& error) {
    if (!Loaded()) {
        error = "There is no cartridge to add a cheat to.";
        return false;
    }
    Cheat_Entry entry;
    if (!nes::Parse_Cheat(code, entry.Code, error)) return false;
    entry.Name = name;
    cheats_.Cheats.push_back(entry);
    Cheats_Changed();
    return true;
}

bool Play_Session::Edit_Cheat(size_t index, const std::string& code, const std::string& name, std::string& error) {
    if (!Cheat_Index_Ok(index, error)) return false;
    nes::Cheat cheat;
    if (!nes::Parse_Cheat(code, cheat, error)) return false;
    cheats_.Cheats[index].Code = cheat;
    cheats_.Cheats[index].Name = name;
    Cheats_Changed();
    return true;
}

bool Play_Session::Remove_Cheat(size_t index, std::string& error) {
    if (!Cheat_Index_Ok(index, error)) return false;
    cheats_.Cheats.erase(cheats_.Cheats.begin() + std::ptrdiff_t(index));
    Cheats_Changed();
    return true;
}

bool Play_Session::Enable_Cheat(size_t index, bool on, std::string& error) {
    if (!Cheat_Index_Ok(index, error)) return false;
    cheats_.Cheats[index].Enabled = on;
    Cheats_Changed();
    return true;
}

}  // namespace session
