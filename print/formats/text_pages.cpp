/*
 * Converts pages of code page 850 lines to UTF-8 and hands each to the output in one call.
 */
#include "print/formats/text_pages.h"

#include "runtime/core/cp850.h"

namespace print_formats {

std::string page_text(const Page& lines) {
    std::string text;
    for (const std::string& l : lines) {
        for (const char c : l)
            rt::append_utf8(text, rt::cp850_to_unicode(static_cast<unsigned char>(c)));
        text += '\n';
    }
    return text;
}

bool TextPages::page(const Page& lines) {
    text_.clear();
    // Written ahead of the page, since page() cannot know which one is last.
    if (!first_) text_ += '\f';
    first_ = false;
    text_ += page_text(lines);
    return out_(text_);
}

}  // namespace print_formats
