#pragma once
/// The seven printed reports. Each makes one pass over one data file in the
/// order of one key and prints its pages; none reads a key or draws on the
/// screen (the single group window, tables_and_forms/sgrpsel.h, asks which group
/// `SGRPRPT` prints).

#include "context/context.h"

/// Transactions by entry number, with the total of the amounts.
void ENTRYRPT(Context& ctx);
/// Transactions by reference, with a total per reference and a report total.
void TRNREFRPT(Context& ctx);
/// Every cost item with its period and to-date figures, amount totals and
/// unit cost per item number.
void FLITMCOSRPT(Context& ctx);
/// Quantity and amount totals and unit costs per cost group.
void FLGRPRPT(Context& ctx);
/// The cost items of the group in REPORT_GROUP, with totals and the average
/// unit cost.
void SGRPRPT(Context& ctx);
/// Every cost item with all its fields.
void MASTLIST(Context& ctx);
/// Every group with its unit.
void GRPLIST(Context& ctx);
