/*
 * Maps an error code to its fixed text by a switch; the views returned point at string literals,
 * so they stay valid for the whole run.
 */
#include "data/file_error.h"

std::string_view file_error_text(int code) {
  switch (code) {
    case file_error::none: return "";
    case file_error::file_not_found: return "FILE NOT FOUND";
    case file_error::access_denied: return "ACCESS DENIED";
    case file_error::not_available: return "RECORD NOT AVAILABLE";
    case file_error::not_found: return "RECORD NOT FOUND";
    case file_error::duplicate_key: return "CREATES DUPLICATE KEY";
    case file_error::not_our_file: return "NOT A QUORVESTA DATA FILE";
    case file_error::damaged: return "DATA FILE IS DAMAGED";
    case file_error::bad_position: return "POSITION NOT OF THIS FILE";
    case file_error::in_use: return "FILE IN USE BY ANOTHER PROGRAM";
    case file_error::disk_full: return "DISK FULL";
    case file_error::disk_failure: return "DISK READ OR WRITE FAILED";
    case file_error::snapshot_failed: return "SNAPSHOT NOT MADE";
    // A number outside the list still gets a text, since an empty one would read as no error.
    default: return "FILE ERROR";
  }
}
