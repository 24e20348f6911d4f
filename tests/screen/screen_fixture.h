// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh 80x25 text screen on a virtual platform, and readers for what the page shows.
#pragma once

#include "base/flags.h"
#include "errors/errors.h"
#include "screen/text_print.h"
#include "screen/text_screen.h"
#include "tests/flags_fixture.h"
#include "values/rt_string.h"

#include <map>
#include <string>

class ScreenTest : public VirtualWorld {
  protected:
    static ScreenPage& page() { return *txt_write_page(); }

    // The characters of row r of page p, trailing spaces removed.
    static std::string row_text(int r, ScreenPage* p = txt_write_page()) {
        std::string s;
        for (int c = 1; c <= p->width; ++c)
            s += static_cast<char>(cell_load(p->cell(r, c)).code);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }

    static void print(const std::string& s, int finish) {
        txt_print(rts_from_bytes(s.data(), static_cast<int32_t>(s.size())), finish);
    }

    // One item of a print list: the fit check, then the text without ending the line.
    static void item(const std::string& s) {
        RtString* t = rts_from_bytes(s.data(), static_cast<int32_t>(s.size()));
        txt_fit(t);
        txt_print(t, 0);
    }

    // The whole page: the listed rows hold exactly their text, every other row is blank; then
    // the cursor and the owed line break.
    static void expect_screen(const std::map<int, std::string>& rows, int cursor_row,
                              int cursor_col, int pending_wrap) {
        const ScreenPage& p = page();
        for (int r = 1; r <= p.height; ++r) {
            const auto it = rows.find(r);
            EXPECT_EQ(row_text(r), it == rows.end() ? "" : it->second) << "row " << r;
        }
        EXPECT_EQ(p.cursor_row, cursor_row);
        EXPECT_EQ(p.cursor_col, cursor_col);
        EXPECT_EQ(p.pending_wrap, pending_wrap);
    }
};
