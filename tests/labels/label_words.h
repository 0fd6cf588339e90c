// The labels' PDF as pdftotext reads it: every word with its box, and which label of the sheet
// holds it. Also the data tool run in-process with its standard error captured.
#pragma once

#include <string>
#include <vector>

#include "print/labels/label_sheet.h"

namespace labels_test {

struct Word {
    int page;  // from 0
    double x0, y0, x1, y1;
    std::string text;
};

// The words of the PDF at `path` (pdftotext -bbox); fails the test when it cannot be read.
std::vector<Word> pdf_words(const std::string& path);

// The position on its sheet of the label whose rectangle holds the whole word; -1 for none.
int label_of(const Word& w, const labels::Sheet& sheet);

// The words of each label in print order (sheet after sheet, position after position, from the
// first label that holds a word), each label's words joined by spaces, lines by " | ".
// Fails the test for a word outside every label.
std::vector<std::string> label_texts(const std::vector<Word>& words, const labels::Sheet& sheet);

struct ToolRun {
    int code;
    std::string err;
};
ToolRun run_tool(std::vector<std::string> args);

}  // namespace labels_test
