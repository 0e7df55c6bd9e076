// The exit report: what the RDP client's exit status means for the user.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune::report {

// The leading decimal integer of the status text, as atoi reads it (leading
// white space, an optional sign, digits); 0 without digits. A number beyond
// the 32-bit range is clamped into it.
std::int32_t parseStatus(std::string_view text);

// The leading decimal number of the text, as atof reads it; 0 without one.
double parseStart(std::string_view text);

// True when the client ran for more than 30 seconds since `start`, the value
// of KESTRUNE_START; a run without a start time is short.
bool isLongRun(const std::optional<std::string>& start, double now);

// Whether a failed connection had broken after a session was established:
// as the client says (`established`, the value of KESTRUNE_ESTABLISHED),
// else by a long run.
bool sessionBroke(const std::optional<std::string>& established,
                  const std::optional<std::string>& start, double now);

// The message for the status, or nothing for a normal end. A connection
// failure reads as a broken session or as one that never came about by
// `broke`. After a session from a connection file (`fromFile`) the way back
// is to open the file again, not the website.
std::optional<std::string> exitMessage(std::int32_t status, bool broke, bool fromFile = false);

// Shows the message for the status text and ends the process: status 1 after
// the alert, 0 when there is nothing to show.
[[noreturn]] void exitReport(std::string_view statusText);

}  // namespace kestrune::report
