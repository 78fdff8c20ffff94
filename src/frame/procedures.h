#pragma once
/// The procedures of the application frame.

#include "context/context.h"

/// The program's entry: blanks the screen, opens or creates the three data
/// files and runs the main menu; the program ends when it returns.
void QUORVS(Context& ctx);
/// The title screen, then the six functions of the system until Quit.
void MAIN_MENU(Context& ctx);
/// The title screen; leaves ACTION = 0 when the user goes on with Enter.
void TITLE(Context& ctx);
/// The transactions menu.
void TRNSMENU(Context& ctx);
/// The reports menu.
void RPTMENU(Context& ctx);
