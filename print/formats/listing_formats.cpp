// The formats behind the one listing sequence. Raw bytes go straight to the output's printer
// device; for pages, the listing's printer device is the writing end of a pipe whose reading end
// a second thread turns into pages. That thread alone uses the page sink and the output device;
// the listing's thread alone uses the data files.
#include "print/formats/listing_formats.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>

#include "print/formats/printed_pages.h"
#include "print/formats/text_pages.h"
#include "runtime/report/printer.h"

namespace print_formats {

namespace {

// Reads the pipe to its end, making pages of it; after a failed page the rest is only drained,
// so the listing still runs to its end.
void make_pages(int fd, PageSink& sink, bool& ok) {
    PrintedPages pages(sink);
    char buf[65536];
    bool feeding = true;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (feeding) feeding = pages.feed(std::string_view(buf, static_cast<std::size_t>(n)));
    }
    if (feeding) feeding = pages.finish();
    ok = feeding;
}

}  // namespace

std::optional<Format> format_named(std::string_view name) {
    if (name == "raw") return Format::Raw;
    if (name == "text") return Format::Text;
    if (name == "pdf") return Format::Pdf;
    return std::nullopt;
}

bool print_guide_as(const GuideListing& listing, const FormatOptions& options, int fd,
                    const std::string& name, const std::function<void(std::string_view)>& report) {
    return print_as([&](rt::Printer& printer) { return print_guide(listing, printer, nullptr); },
                    options, fd, name, report);
}

bool print_as(const ListingRun& run, const FormatOptions& options, int fd, const std::string& name,
              const std::function<void(std::string_view)>& report) {
    bool output_failed = false;
    rt::Printer output(fd, name, [&](std::string_view reason) {
        report(name + ": " + std::string(reason));
        output_failed = true;
        return false;
    });

    if (options.format == Format::Raw) {
        const std::string read_error = run(output);
        if (!read_error.empty()) report(read_error);
        const bool closed = output.close();
        return read_error.empty() && closed && !output.abandoned() && !output_failed;
    }

    const Output out = [&output](std::string_view bytes) { return output.put(bytes); };
    std::unique_ptr<PdfPages> pdf;
    std::unique_ptr<TextPages> text;
    PageSink* sink = nullptr;
    if (options.format == Format::Pdf) {
        try {
            pdf = std::make_unique<PdfPages>(options.paper, out);
        } catch (const std::exception& e) {
            report(e.what());
            return false;
        }
        sink = pdf.get();
    } else {
        text = std::make_unique<TextPages>(out);
        sink = text.get();
    }

    int fds[2];
    if (::pipe(fds) != 0) {
        report(std::string("cannot make the pages: ") + std::strerror(errno));
        return false;
    }
    // A roomy pipe lets the listing run ahead of the page maker instead of taking turns with it.
    ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    bool pages_ok = false;
    std::thread maker([&] { make_pages(fds[0], *sink, pages_ok); });
    std::string read_error;
    bool listed = false;
    {
        rt::Printer pipe(fds[1], "the pages", [&](std::string_view reason) {
            report("the pages: " + std::string(reason));
            return false;
        });
        read_error = run(pipe);
        listed = pipe.close() && !pipe.abandoned();
    }
    ::close(fds[1]);
    maker.join();
    ::close(fds[0]);
    if (!read_error.empty()) report(read_error);

    if (pdf && pages_ok) {
        const std::string why = pdf->finish();
        if (!why.empty() && !output_failed) report(name + ": " + why);
        pages_ok = why.empty();
    }
    const bool closed = output.close();
    return read_error.empty() && listed && pages_ok && closed && !output.abandoned() &&
           !output_failed;
}

}  // namespace print_formats
