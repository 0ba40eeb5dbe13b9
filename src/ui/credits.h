// credits.h -- the endless scrolling credits over the caller's backdrop.
#pragma once

#include "ui/menu.h"

struct CreditSection {
    const char *heading;        // null ends the table
    int line_count;
    const char *packed_lines;   // lines separated by single NUL bytes
    const char **lines;         // made when the screen opens, released when it closes
};

extern CreditSection credits_table[];

// Returns on a key pressed once the screen has been up a second; the key stays in the buffer.
void show_credits(CreditSection *table, Backdrop backdrop);
int credits_height(const CreditSection *table);   // pixels of text, headings and gaps
int credits_offset(const CreditSection *table, int section);   // where a section's heading sits
void build_credit_lines(CreditSection *table);     // each section's lines table, from its packed text
void release_credit_lines(CreditSection *table);
