#include "print/labels/pdf_document.h"

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace labels {

PdfDocument::~PdfDocument() {
    if (zip_) deflateEnd(zip_.get());
}

PdfDocument::PdfDocument(print_formats::Output out) : out_(std::move(out)) {
    // The binary comment tells transfer programs the file is not text.
    put("%PDF-1.5\n%\xB5\xED\xAE\xFB\n");
}

void PdfDocument::put(std::string_view bytes) {
    if (!ok_) return;
    ok_ = out_(bytes);
    written_ += bytes.size();
}

int PdfDocument::reserve() {
    places_.push_back(0);
    return static_cast<int>(places_.size());
}

void PdfDocument::object(int n, std::string_view body) {
    places_[static_cast<std::size_t>(n - 1)] = written_;
    std::string text = std::to_string(n) + " 0 obj\n";
    text += body;
    text += "\nendobj\n";
    put(text);
}

void PdfDocument::stream(int n, std::string_view data, std::string_view dict) {
    // One compressor for every stream: set up once, its tables reused.
    if (!zip_) {
        zip_ = std::make_unique<z_stream>();
        if (deflateInit(zip_.get(), Z_DEFAULT_COMPRESSION) != Z_OK) {
            zip_.reset();
            ok_ = false;  // only when memory runs out
            return;
        }
    } else if (deflateReset(zip_.get()) != Z_OK) {
        ok_ = false;
        return;
    }
    const uLong bound = deflateBound(zip_.get(), static_cast<uLong>(data.size()));
    if (packed_.size() < bound) packed_.resize(bound);
    zip_->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zip_->avail_in = static_cast<uInt>(data.size());
    zip_->next_out = reinterpret_cast<Bytef*>(packed_.data());
    zip_->avail_out = static_cast<uInt>(packed_.size());
    if (deflate(zip_.get(), Z_FINISH) != Z_STREAM_END) {
        ok_ = false;
        return;
    }
    const std::string_view packed(packed_.data(), zip_->total_out);
    const uLong size = zip_->total_out;
    std::string head = "<< /Length " + std::to_string(size) + " /Filter /FlateDecode";
    if (!dict.empty()) (head += ' ') += dict;
    head += " >>\nstream\n";
    places_[static_cast<std::size_t>(n - 1)] = written_;
    put(std::to_string(n) + " 0 obj\n" + head);
    put(packed);
    put("\nendstream\nendobj\n");
}

void PdfDocument::finish(int root, int info) {
    const std::uint64_t xref = written_;
    std::string table = "xref\n0 " + std::to_string(places_.size() + 1) + "\n0000000000 65535 f \n";
    char entry[24];
    for (const std::uint64_t at : places_) {
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(at));
        table += entry;
        if (table.size() >= 1 << 16) {
            put(table);
            table.clear();
        }
    }
    table += "trailer\n<< /Size " + std::to_string(places_.size() + 1) + " /Root " +
             std::to_string(root) + " 0 R /Info " + std::to_string(info) + " 0 R >>\nstartxref\n" +
             std::to_string(xref) + "\n%%EOF\n";
    put(table);
}

std::string pdf_number(double v) {
    char text[32];
    const double rounded = std::round(v * 1000) / 1000;
    auto [end, ec] = std::to_chars(text, text + sizeof text, rounded == 0 ? 0.0 : rounded,
                                   std::chars_format::fixed, 3);
    std::string s(text, end);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string pdf_string(std::string_view bytes) {
    std::string s = "(";
    for (const char c : bytes) {
        if (c == '(' || c == ')' || c == '\\') s += '\\';
        if (c == '\r') {
            s += "\\r";
            continue;
        }
        if (c == '\n') {
            s += "\\n";
            continue;
        }
        s += c;
    }
    s += ')';
    return s;
}

}  // namespace labels
