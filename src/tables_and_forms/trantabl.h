#pragma once
/// TRANTABL: the transaction table. The journal QVTRANS.DAT in the order of
/// the entry number, 18 transactions at a time; adds, changes and deletes
/// them through TRANUPD. The transactions menu's "Entries" calls it; nothing
/// calls it as a look-up. The 4-character locator is read as a whole number
/// and goes into QVT:NTRY.

#include "scrolling_table/scrolling_table.h"

struct Context;

void TRANTABL(Context& ctx);

/// The transaction table's values.
TableSpec transaction_table(Context& ctx);
