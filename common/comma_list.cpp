/*
 * Joins fields into one comma-separated text and splits such a text again. Joining checks each
 * value first and picks the outer quotes only once all values have been seen; splitting undoes
 * just those outer quotes.
 */
#include "common/comma_list.hpp"

#include "common/split.hpp"

namespace kestrune::common {
namespace {

bool isQuote(char c) {
  return c == '"' || c == '\'';
}

}  // namespace

bool carriableValue(std::string_view value) {
  // The explicit length 2 keeps the NUL in the set; a plain literal would end before it.
  if (value.find_first_of(std::string_view(",\0", 2)) != std::string_view::npos) return false;
  const auto last = value.find_last_not_of('\\');
  // A value of backslashes alone counts in full. `C:\` ends in one and is refused, `C:\\` ends in
  // two and passes.
  const std::size_t backslashes = value.size() - (last == std::string_view::npos ? 0 : last + 1);
  return backslashes % 2 == 0;
}

std::optional<std::string> commaList(const std::vector<CommaField>& fields) {
  std::string list;
  bool doubleQuote = false;
  bool singleQuote = false;
  for (const CommaField& field : fields) {
    if (!carriableValue(field.value)) return std::nullopt;
    doubleQuote = doubleQuote || field.value.find('"') != std::string_view::npos;
    singleQuote = singleQuote || field.value.find('\'') != std::string_view::npos;
    if (!list.empty()) list += ',';
    list.append(field.name).append(field.value);
  }
  if (doubleQuote && singleQuote) return std::nullopt;
  if (!doubleQuote && !singleQuote) return list;
  const char quote = doubleQuote ? '\'' : '"';
  return quote + list + quote;
}

std::vector<std::string_view> commaListFields(std::string_view list) {
  if (list.size() >= 2 && isQuote(list.front()) && list.back() == list.front()) {
    list = list.substr(1, list.size() - 2);
  }
  return splitAll(list, ',');
}

}  // namespace kestrune::common
