#pragma once
/// The history tables, both read-only:
///  - ITEMHIST: one cost item's history, opened by F5 in the cost item
///    table with the highlighted item in the QVM buffer: its posted
///    transactions (QVHIST.DAT), newest posting first, and after them its
///    closed periods (QVCLOSE.DAT), newest first.
///  - POSTHIST: every posted transaction, newest posting first, each with
///    its item, opened by F5 in the transaction table.
/// Within a posting the transactions are in entry order. Both read only
/// the page they show: the history files keep a key for each order.

#include <string_view>
#include <vector>

#include "scrolling_table/scrolling_table.h"

struct Context;

void ITEMHIST(Context& ctx);
void POSTHIST(Context& ctx);

/// The tables' values.
TableSpec item_history_table(Context& ctx);
TableSpec posting_history_table(Context& ctx);

