// The look-up page: what a browser is given for a search, an operator and an error, with every
// text escaped.
#include "service/page/lookup_page.h"

#include <gtest/gtest.h>

#include "service/page/html_text.h"

namespace {

using namespace service_page;

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// What every page is: HTML5 in UTF-8 for a phone's width, with nothing from elsewhere and no
// script.
void expect_plain_page(const std::string& page) {
    EXPECT_TRUE(page.starts_with(
        "<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"))
        << page;
    EXPECT_TRUE(page.ends_with("</body>\n</html>\n"));
    for (const char* absent : {"<script", "src=", "<link", "http:", "https:", "//", "url("})
        EXPECT_EQ(page.find(absent), std::string::npos) << absent;
    EXPECT_EQ(count_of(page, "<form method=\"get\" action=\"/\""), 1);
}

TEST(HtmlText, EscapesMarkupControlsAndBytesThatAreNoUtf8) {
    struct Case {
        std::string text, html;
    };
    const Case cases[] = {
        {"NÚÑEZ & Cía.", "NÚÑEZ &amp; Cía."},
        {"<b>\"x\"</b> 'y'", "&lt;b&gt;&quot;x&quot;&lt;/b&gt; &#39;y&#39;"},
        {"a\tb\nc", "a\tb\nc"},
        {std::string("a\0b", 3),
         "a\xEF\xBF\xBD"
         "b"},
        {"\x1b[31m\x7f", "\xEF\xBF\xBD[31m\xEF\xBF\xBD"},
        {"\xC2\x85 \xC2\xA0", "\xEF\xBF\xBD \xC2\xA0"},  // NEL is a control, NBSP is not
        {"\xD1 \xC3", "\xEF\xBF\xBD \xEF\xBF\xBD"},      // code page 850 and a cut sequence
        {"\xC0\xAF \xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF0\x9F\x93\xBB", "\xF0\x9F\x93\xBB"},
    };
    for (const Case& c : cases) EXPECT_EQ(html_escaped(c.text), c.html) << c.text;
}

TEST(HtmlText, UrlPartsKeepOnlyTheUnreservedCharacters) {
    EXPECT_EQ(url_encoded("XQ3ABC"), "XQ3ABC");
    EXPECT_EQ(url_encoded("CE3/XQ3ABC"), "CE3%2FXQ3ABC");
    EXPECT_EQ(url_encoded("núñez & co?#"), "n%C3%BA%C3%B1ez%20%26%20co%3F%23");
    EXPECT_EQ(url_encoded("a-b.c_d~e+f"), "a-b.c_d~e%2Bf");
}

TEST(SearchPage, WithoutWordsShowsTheSearchBoxAlone) {
    for (const char* query : {"", "   "}) {
        const std::string page = search_page(query, {}, 0, 0, 20);
        expect_plain_page(page);
        EXPECT_NE(page.find("<button type=\"submit\">Buscar</button>"), std::string::npos);
        EXPECT_EQ(page.find("<table"), std::string::npos);
        EXPECT_EQ(page.find("NINGUNO"), std::string::npos);
    }
}

TEST(SearchPage, ListsTheRowsInTheOrderGivenWithLinksToEachOperator) {
    const std::vector<PageRow> rows = {
        {"CE3/XQ3AB", "JUAN NÚÑEZ <ROJAS>", "ÑUÑOA", "Vía Bureau a Radio Club R&C"},
        {"XQ1AA", "ANA NUÑEZ", "ARICA", "Directa a CASILLA 12, ARICA"},
    };
    const std::string page = search_page("núñez", rows, 2, 0, 20);
    expect_plain_page(page);
    EXPECT_NE(page.find("<title>núñez - GUIA DE RADIO</title>"), std::string::npos);
    EXPECT_NE(page.find("name=\"q\" aria-label=\"Buscar\" value=\"núñez\""), std::string::npos);
    EXPECT_NE(page.find("<p id=\"count\">2 ENCONTRADOS</p>"), std::string::npos);
    const auto first = page.find(
        "<tr><td class=\"call\"><a href=\"/op/CE3%2FXQ3AB\">CE3/XQ3AB</a></td><td>JUAN NÚÑEZ "
        "&lt;ROJAS&gt;</td><td>ÑUÑOA</td><td>Vía Bureau a Radio Club R&amp;C</td></tr>");
    const auto second = page.find(
        "<tr><td class=\"call\"><a href=\"/op/XQ1AA\">XQ1AA</a></td><td>ANA NUÑEZ</td>"
        "<td>ARICA</td><td>Directa a CASILLA 12, ARICA</td></tr>");
    ASSERT_NE(first, std::string::npos) << page;
    ASSERT_NE(second, std::string::npos) << page;
    EXPECT_LT(first, second);
    EXPECT_NE(page.find("<th>DISTINTIVO</th><th>NOMBRE</th><th>COMUNA</th><th>QSL</th>"),
              std::string::npos);
    EXPECT_NE(page.find("<span>1 a 2 de 2</span>"), std::string::npos);
    EXPECT_EQ(page.find("rel=\"prev\""), std::string::npos);
    EXPECT_EQ(page.find("rel=\"next\""), std::string::npos);
}

TEST(SearchPage, CountsAsTheSearchWindowDoes) {
    struct Case {
        long total;
        std::string count;
    };
    for (const Case& c : {Case{0, "NINGUNO"}, Case{1, "1 ENCONTRADO"}, Case{999, "999 ENCONTRADOS"},
                          Case{1234567, "1.234.567 ENCONTRADOS"}})
        EXPECT_NE(search_page("x", {}, c.total, 0, 20).find("<p id=\"count\">" + c.count + "</p>"),
                  std::string::npos)
            << c.total;
}

TEST(SearchPage, LinksThePreviousAndTheNextPage) {
    struct Case {
        long total, offset, rows;
        std::string prev, next, range;  // "" where there is no link
    };
    const Case cases[] = {
        {45, 0, 20, "", "offset=20", "1 a 20 de 45"},
        {45, 20, 20, "offset=0", "offset=40", "21 a 40 de 45"},
        {45, 40, 5, "offset=20", "", "41 a 45 de 45"},
        {45, 10, 20, "offset=0", "offset=30", "11 a 30 de 45"},
        {2500, 1000, 20, "offset=980", "offset=1020", "1.001 a 1.020 de 2.500"},
    };
    for (const Case& c : cases) {
        const std::vector<PageRow> rows(c.rows, PageRow{"XQ1AA", "A", "B", "C"});
        const std::string page = search_page("a b&c", rows, c.total, c.offset, 20);
        const auto link = [](const std::string& rel, const std::string& offset) {
            return "<a rel=\"" + rel + "\" href=\"/?q=a%20b%26c&amp;" + offset + "&amp;limit=20\">";
        };
        EXPECT_EQ(page.find(link("prev", c.prev)) != std::string::npos, !c.prev.empty())
            << c.offset << page;
        EXPECT_EQ(page.find(link("next", c.next)) != std::string::npos, !c.next.empty())
            << c.offset;
        EXPECT_EQ(count_of(page, "rel=\"prev\""), c.prev.empty() ? 0 : 1);
        EXPECT_EQ(count_of(page, "rel=\"next\""), c.next.empty() ? 0 : 1);
        EXPECT_NE(page.find("<span>" + c.range + "</span>"), std::string::npos) << c.offset;
        EXPECT_EQ(count_of(page, "<tr><td class=\"call\">"), c.rows);
    }
}

TEST(SearchPage, EscapesTheWordsSearchedFor) {
    const std::string page = search_page("\"><script>alert(1)</script>", {}, 0, 0, 20);
    expect_plain_page(page);
    EXPECT_NE(page.find("value=\"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\""),
              std::string::npos);
    EXPECT_NE(page.find("<title>&quot;&gt;&lt;script&gt;"), std::string::npos);
}

TEST(OperatorPage, ShowsTheFieldsInTheOrderGiven) {
    const std::string page =
        operator_page("XQ3<ABC>", {{"Nombre", "JUAN NÚÑEZ"},
                                   {"Enviar QSL", "Vía Bureau a Radio Club R&C"},
                                   {"Email", "juan@example.org"}});
    expect_plain_page(page);
    EXPECT_NE(page.find("<title>XQ3&lt;ABC&gt; - GUIA DE RADIO</title>"), std::string::npos);
    EXPECT_NE(page.find("<h1>XQ3&lt;ABC&gt;</h1>\n<dl>\n<dt>Nombre</dt><dd>JUAN NÚÑEZ</dd>\n"
                        "<dt>Enviar QSL</dt><dd>Vía Bureau a Radio Club R&amp;C</dd>\n"
                        "<dt>Email</dt><dd>juan@example.org</dd>\n</dl>\n"),
              std::string::npos)
        << page;
}

TEST(ErrorPage, SaysTheStatusAndTheReason) {
    const std::string page = error_page(503, "GRADIO.DAT: <damaged>");
    expect_plain_page(page);
    EXPECT_NE(page.find("<h1>Error 503</h1>\n<p>GRADIO.DAT: &lt;damaged&gt;</p>\n"),
              std::string::npos);
    EXPECT_NE(page.find("<title>Error 503 - GUIA DE RADIO</title>"), std::string::npos);
}

}  // namespace
