// The main procedure and the opening of the data files at start.
//
// While the files are opened the screen is blank in the start-up colours (7 on 0) apart from
// row 25: the credit line, or the reversed key-building message. A file that cannot be opened
// or whose keys cannot be built ends in the stop prompt, shown again until the user ends the
// program; the files after it are never opened and nothing is created.
#include <string>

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

[[noreturn]] void stop_for_good(const std::string& message) {
    for (;;) rt::stop_prompt(message);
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
    file.open();
    if (file.error_number() == 0) return;
    if (file.error_number() == rt::err::kRebuildKeys) {
        set_colours(0, 7);
        show(25, 1, rt::centre("Creando KEY para archivo " + name, 80));
        rt::console().present();  // the message stays in view while the keys are built
        file.build_keys();
        if (file.error_number() != 0) {
            stop_for_good("Cannot Build " + name + " - Error: " + file.error_text());
        }
        set_colours(7, 0);
        blank(25, 1, 1, 80);
        return;
    }
    stop_for_good("Cannot Open " + name + " - Error: " + file.error_text());
}

void close_data_files() {
    GRADIO.close();
    FECHA.close();
    ESTADIST.close();
}
