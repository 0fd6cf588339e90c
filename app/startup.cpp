// The main procedure and the opening of the data files at start.
//
// While the files are opened the screen is blank in the start-up colours (7 on 0) apart from
// row 25: the credit line, or the reversed key-building message. A file that cannot be opened
// or whose keys cannot be built ends in the stop prompt, shown again until the user ends the
// program; the files after it are never opened and nothing is created.
#include <filesystem>
#include <string>
#include <system_error>

#include "app/app.h"
#include "app/shutdown.h"
#include "data/records.h"
#include "runtime/console/console.h"
#include "runtime/core/text.h"
#include "runtime/screen/window.h"

namespace {

constexpr unsigned char kStartColours = 0x07;  // foreground 7 on background 0

// The colours of start-up output until they are set again.
unsigned char current_colours = kStartColours;

void set_colours(int foreground, int background) {
    current_colours = static_cast<unsigned char>((background << 4) | foreground);
}

void blank(int row = 1, int col = 1, int rows = rt::kRows, int cols = rt::kCols) {
    rt::console().screen().fill(row, col, rows, cols, current_colours);
}

void show(int row, int col, const std::string& bytes) {
    rt::console().screen().put(row, col, bytes.data(), static_cast<int>(bytes.size()),
                               current_colours);
}

// What to do about a file that ends the start-up, by its error (`building`: its keys were
// being rebuilt).
std::string advice(int number, bool building) {
    namespace err = rt::err;
    switch (number) {
        case err::kFileNotFound:
            return "The program reads GRADIO.DAT, FECHA.DAT and ESTADIST.DAT in the folder where "
                   "it starts, or in folder D of guiaradio --dir D: name the folder that holds "
                   "them, or make them with guiaradio-data import.";
        case err::kInvalidKeyFile:
            return "Delete that key file (it is rebuilt at the next start) or run guiaradio-data "
                   "rebuild.";
        case err::kInvalidDataFile:
        case err::kDamagedFile:
            return "The file is not a sound data file of the guide: put back a good copy, or make "
                   "it again with guiaradio-data import.";
        case err::kDuplicateKey:
            return "The data hold a unique key's value twice: correct them (guiaradio-data "
                   "export, edit, import).";
        case err::kAccessDenied:
            return building ? "The key files are out of date and the folder cannot be written, "
                              "so they cannot be rebuilt here: run guiaradio-data rebuild as a "
                              "user who may write the folder, or make it writable."
                            : "Give the program's user the right to read and write the files and "
                              "their folder.";
        case err::kUndoPending:
            return "Start the program once as a user who may write the file and its folder (the "
                   "interrupted write is then rolled back), or make them writable.";
        case err::kNotAFile:
            return "Put the file back in its place.";
        case err::kPathTooLong:
            return "Move the folder to a shorter path.";
        case err::kFileLocked:
            return "Another program is using the files: start again when it has ended.";
        case err::kIoError:
        case err::kDiskFull:
            return "Check the disk, then the files with guiaradio-data check.";
        default:
            return {};
    }
}

// The failure's detail for standard error: the file and its folder, the service's reason, the
// reason the keys were being rebuilt, and what to do.
std::string failure_detail(const rt::IndexedFile& file, bool building,
                           const std::string& why_rebuilt = {}) {
    std::string detail = rt::describe_failure(file) + "\n";
    if (building && !why_rebuilt.empty())
        detail += "Its key files had to be rebuilt: " + why_rebuilt + "\n";
    detail += advice(file.error_number(), building);
    return detail;
}

[[noreturn]] void stop_for_good(const std::string& message, const std::string& detail) {
    for (;;) rt::failure_prompt(message, detail);
}

}  // namespace

int MAIN_PROCEDURE() {
    set_colours(7, 0);
    blank();
    G_OPENFILES();
    current_colours = kStartColours;  // the screens use their own colours from here on
    BASEDATOS();
    return 0;
}

void G_OPENFILES() {
    G_OPENFILES2(GRADIO);
    G_OPENFILES2(FECHA);
    G_OPENFILES2(ESTADIST);
    blank();
}

void G_OPENFILES2(rt::IndexedFile& file) {
    const rt::Text<64> FILE_NAME(file.name());
    const std::string name = FILE_NAME.trimmed();
    show(25, 1, "Desarrollado por Zarvo Soft");
    rt::console().present();  // in view while the file opens
    auto creating_keys = [&] {
        set_colours(0, 7);
        show(25, 1, rt::centre("Creando KEY para archivo " + name, 80));
        rt::console().present();  // the message stays in view while the keys are built
    };
    // Another program rebuilding or installing the files: the same message while it works.
    bool waited = false;
    file.set_wait_notice([&] {
        waited = true;
        creating_keys();
    });
    file.open();
    file.set_wait_notice(nullptr);
    if (file.error_number() == 0) {
        if (waited) {
            set_colours(7, 0);
            blank(25, 1, 1, 80);
        }
        return;
    }
    if (file.error_number() == rt::err::kRebuildKeys) {
        const std::string why_rebuilt = file.error_detail();
        creating_keys();
        file.build_keys();
        if (file.error_number() != 0) {
            stop_for_good("Cannot Build " + name + " - Error: " + file.error_text(),
                          failure_detail(file, true, why_rebuilt));
        }
        set_colours(7, 0);
        blank(25, 1, 1, 80);
        return;
    }
    stop_for_good("Cannot Open " + name + " - Error: " + file.error_text(),
                  failure_detail(file, false));
}

void close_data_files() {
    GRADIO.close();
    FECHA.close();
    ESTADIST.close();
}
