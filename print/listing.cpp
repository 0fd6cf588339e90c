// The main sequence shared by IMPRTODO and ZONA_0, and the structures both listings print.
#include "print/listing.h"

#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "runtime/console/console.h"
#include "runtime/core/cp850.h"
#include "runtime/report/report.h"
#include "runtime/screen/window.h"

Text<36> IMP_DIRECCION;
Text<17> IMP_COMUNA;

// PRINTER_SETUP's one structure: two line feeds and condensed print before the first page.
rt::Structure& SETUP_LINES() {
    static rt::Structure s(2, {rt::bytes("\x0A\x0D\x0F\x0D\x0A\x0D")});
    return s;
}

rt::Structure& END_LINE() {
    static rt::Structure s(0, {rt::bytes("\x0D")});
    return s;
}

rt::Structure& PAGE_FOOTER() {
    static rt::Structure s(6, {rt::bytes("\x0D\x0A\x0A\x0A\x0A\x0A\x0A\x0D")});
    return s;
}

std::vector<int> fields_named(std::initializer_list<const char*> names) {
    std::vector<int> v;
    const auto& all = gradio_layout().fields;
    for (const char* name : names) {
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].name == name) v.push_back(static_cast<int>(i));
    }
    if (v.size() != names.size())
        throw std::logic_error("a listing field is not in the guide's layout");
    return v;
}

void choose_qsl_address() {
    const QslAddress a = qsl_address(GRA);
    IMP_DIRECCION = a.line;
    IMP_COMUNA = a.town;
}

namespace {

// The fields of a guide record a listing prints, and for the zone listing the zone it tests.
const std::vector<int>& printed_fields(bool by_zone) {
    static const std::vector<int> full = fields_named(
        {"SENAL", "C", "NOMBRES", "CALLE", "POBLACION", "RADIOCLUB", "DR", "CASILLA", "CIUDAD"});
    static const std::vector<int> zone =
        fields_named({"SENAL", "C", "NOMBRES", "CALLE", "POBLACION", "RADIOCLUB", "DR", "CASILLA",
                      "CIUDAD", "ZONA"});
    return by_zone ? zone : full;
}

// Reads the keys typed meanwhile: Ctrl-Break shows the stop prompt, Ctrl-Esc answers true (the
// keys after it stay for the screens), any other key is dropped.
bool take_keys(rt::Console& keyboard) {
    if (keyboard.take_ctrl_break()) rt::stop_prompt("Ctrl-Break");
    while (keyboard.key_waiting() != 0) {
        const int key = keyboard.read_key();
        if (key == rt::key::CtrlBreak) {
            keyboard.take_ctrl_break();
            rt::stop_prompt("Ctrl-Break");
        } else if (key == rt::key::CtrlEsc) {
            return true;
        }
    }
    return false;
}

// While the printer takes nothing, the keyboard is watched as between lines.
rt::PrinterWatch keyboard_watch(rt::Console& keyboard) {
    return {[&keyboard](int fd, short events, int ms) {
                return keyboard.wait_key_or_fd(fd, events, ms);
            },
            [&keyboard] { return take_keys(keyboard); }};
}

// One run of a listing: the local state of the procedure and its routines.
class GuideRun {
  public:
    GuideRun(const GuideListing& listing, rt::Printer& printer, rt::Console* keyboard)
        : listing_(listing),
          printer_(printer),
          keyboard_(keyboard),
          guide_listing_(printer, {&listing.page_header, &PAGE_FOOTER(), kListingPageLength,
                                   &PAGINA, &LINEA}) {}

    // The file and the reason of the read error that run() returned.
    const std::string& read_detail() const { return read_detail_; }

    std::string run() {
        try {
            return run_listing();
        } catch (const rt::ProgramExit&) {
            // Esc at the Ctrl-Break prompt ends the program: what was printed so far still
            // reaches the printer.
            printer_.flush();
            throw;
        }
    }

  private:
    std::string run_listing() {
        done_ = false;
        if (keyboard_) {
            // While the printer takes nothing, the keyboard is watched as between lines.
            printer_.watch(keyboard_watch(*keyboard_));
        }
        FECHA.get(1);
        saved_position_ = GRADIO.position();
        saved_record_ = GRA;
        selection_ = ZONA_IMP;
        GRADIO.clear(-1);
        if (listing_.by_zone) GRA.ZONA = selection_;

        rt::Report printer_setup(printer_, {nullptr, nullptr, 66, nullptr, nullptr});
        printer_setup.print(SETUP_LINES());
        printer_setup.close();

        // Only what the listing prints (and the zone, where it ends a zone's listing) is read,
        // the quicker way: the zone listing reads only its zone (the key's first component), as
        // the first record of another zone would end it.
        GRADIO.range_scan_start(GRA_KEY_ZONA, listing_.by_zone, printed_fields(listing_.by_zone),
                                1);
        READ_NEXT_OPERATOR();
        guide_listing_.open();
        while (!done_) {
            guide_listing_.print(listing_.operator_line);
            if (CHECK_INTERRUPT()) return read_error_;
            // A printer given up on takes nothing more: the rest of the guide need not be read.
            if (printer_.abandoned()) break;
            READ_NEXT_OPERATOR();
        }
        guide_listing_.print(END_LINE());
        if (CHECK_INTERRUPT()) return read_error_;
        guide_listing_.close();
        restore_record();
        return read_error_;
    }

    void READ_NEXT_OPERATOR() {
        if (!GRADIO.scan_next()) {
            // The end of the guide, or a damaged file (which must not pass for the end).
            if (GRADIO.error_number() != rt::err::kRecordNotAvailable) {
                read_error_ = GRADIO.error_text();
                read_detail_ = rt::describe_failure(GRADIO);
            }
            done_ = true;
            return;
        }
        if (listing_.by_zone && !(GRA.ZONA == selection_.view())) {
            done_ = true;
            return;
        }
        choose_qsl_address();
    }

    // True when the user ended the listing with Ctrl-Esc, typed since the last line or while a
    // write waited on the printer (the listing is then closed at its page end). The printer is
    // told, so that a second Ctrl-Esc while the page's end waits on it ends the output at once.
    bool CHECK_INTERRUPT() {
        if (!keyboard_) return false;
        if (take_keys(*keyboard_)) printer_.ask_to_end();
        if (!printer_.end_asked()) return false;
        guide_listing_.close();
        restore_record();
        return true;
    }

    // The record that was current before printing goes back into the buffer; when there was
    // none (or it cannot be read), the buffer gets back the bytes it held.
    void restore_record() {
        GRADIO.scan_end();  // an interrupted listing's reading ahead ends here
        GRADIO.get(saved_position_);
        if (saved_position_ == 0 || GRADIO.error_number() != 0) GRA = saved_record_;
    }

    const GuideListing& listing_;
    rt::Printer& printer_;
    rt::Console* keyboard_;
    rt::Report guide_listing_;
    bool done_ = false;
    std::string read_error_;
    std::string read_detail_;  // the file and the reason of read_error_
    std::int32_t saved_position_ = 0;
    GradioRecord saved_record_{};
    Text<1> selection_;
};

// A reason for the screen: the system's and the commands' words are UTF-8 (a command may write
// anything); code page 850 where they can be, '?' for what cannot.
std::string shown_reason(std::string_view why) {
    std::string out;
    if (rt::try_cp850_from_utf8(why, out)) return out;
    out.clear();
    for (char c : why) out += (static_cast<unsigned char>(c) < 0x80) ? c : '?';
    return out;
}

}  // namespace

std::string print_guide(const GuideListing& listing, rt::Printer& printer, rt::Console* keyboard) {
    const std::string error = GuideRun(listing, printer, keyboard).run();
    return error.empty() ? error : GRADIO.name() + ": " + error;
}

void print_on_standard_printer(const GuideListing& listing) {
    const std::string setting = rt::standard_printer_setting();
    const std::string device = "Printer " + rt::cp850_from_utf8(setting);
    rt::Printer printer(setting, [&](std::string_view why) {
        return rt::device_error_prompt(shown_reason(why), device, printer.retry_possible());
    });
    // The listing never lands in the guide's own files, whatever the setting's spelling.
    printer.protect(guide_file_at);
    GuideRun run(listing, printer, &rt::console());
    const std::string read_error = run.run();
    printer.close();
    // The listing stopped short of the guide's end: the paper must not pass for the whole guide.
    if (!read_error.empty())
        rt::failure_prompt("Error: " + read_error + " Reading GRADIO", run.read_detail());
}
