#pragma once
/// TRANUPD: the transaction form. Adds, changes or deletes one transaction
/// of QVTRANS.DAT, called by the transaction table with ACTION 1, 2 or 3.
///
/// A new transaction starts from the proposed values: the next entry number
/// after LAST_ENTRY and the date, reference and item of the transaction last
/// added (LAST_DATE, LAST_REF, LAST_ITEM). The item is picked from the cost
/// item table, and the transaction keeps a copy of the item's number,
/// description and unit, by which posting finds the item again. The form
/// never sets QVT:GPNO, QVT:FUTRL or QVT:FUTS.

#include "update_form/update_form.h"

struct Context;

void TRANUPD(Context& ctx);

/// The transaction form's values.
FormSpec transaction_form(Context& ctx);
