// The comma-separated sub-options of a FreeRDP 3 option ("/app:program:P,
// name:N", "/gateway:g:H,usage-method:M"), written so that FreeRDP 3's
// comma-list parser gives back each value exactly as it was, and read back
// the way that parser reads them.
//
// That parser splits at commas outside quotes; a backslash keeps the next
// character from splitting or quoting but stays in the value; a list that
// begins and ends with the same quote is taken whole, its inner quotes as
// they are. So: a list whose values hold no quote goes as it is; one whose
// values hold only one kind of quote goes inside the other kind. A value
// with a comma, with both kinds of quote in the list, or ending in an odd
// run of backslashes (which would take the next comma, the closing quote or
// the end of the text) cannot be carried.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::common {

struct CommaField {
  std::string_view name;  // with its colon: "program:", "g:"
  std::string_view value;
};

// True when `value` can stand in a list on its own terms: no comma, no NUL,
// not ending in an odd run of backslashes.
bool carriableValue(std::string_view value);

// The fields as one list; nothing when a value cannot be carried or the
// list's values hold both kinds of quote.
std::optional<std::string> commaList(const std::vector<CommaField>& fields);

// The fields of a list written by commaList, as FreeRDP 3 reads them: the
// whole-list quotes taken off, split at the commas.
std::vector<std::string_view> commaListFields(std::string_view list);

}  // namespace kestrune::common
