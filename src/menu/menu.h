#pragma once
/// The menu pattern shared by the main menu and the two sub-menus.
///
/// A menu window holds its box, title and help texts, a painted panel, field
/// 1 (a pass-through entry) and field 2 (the menu). The loop accepts one
/// field at a time: Esc on field 1 or Ctrl+Esc returns, and a chosen item
/// runs its procedure, except the last item, which returns. Ctrl+Enter runs
/// nothing: it completes the menu without a choice and the range it extends
/// ends at field 1, below the menu.
///
/// F3 runs an item's second procedure, where it has one: the reports
/// menus show a report on the screen with it. Coming back from it, or
/// pressed on an item without one, F3 leaves the highlight where it was.

#include <vector>

#include "context/context.h"
#include "screen/window.h"

using Procedure = void (*)(Context&);

struct MenuSpec {
  WindowSpec window;
  /// The procedures of items 1 to N-1; item N (the last) returns.
  std::vector<Procedure> procedures;
  /// What F3 runs for items 1 to N-1 (null: nothing); empty: F3 does
  /// nothing in this menu. The menu field must list F3 among its
  /// `choose_keys`.
  std::vector<Procedure> on_f3 = {};
};

/// The menu loop over an open menu window.
void run_menu(Context& ctx, Window& window, const MenuSpec& menu);

/// A menu window's help: `own` (what the menu's items do, and the keys that
/// do otherwise in this menu) over the keys every menu has.
Help menu_help(const Help& own);
